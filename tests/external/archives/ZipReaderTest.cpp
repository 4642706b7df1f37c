/*
 * Builds small ZIP archives in a temporary folder, opens them with ZipReader and compares entries,
 * bytes, outcomes and exceptions with what was written. The damage tests write a good archive,
 * load its bytes, change a few and write them back before a reader opens the file, so the reader
 * meets the changed bytes. Tests of refused or failed extraction then list the folder, so that a
 * partial or temporary file left behind fails them. ZipOpenError stands for an archive that cannot
 * be opened, ZipEntryDamaged for an entry whose data cannot be given, and ZipExtractionCut for a
 * bound that was reached.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "TestSupport.h"
#include "ZipReader.h"

using namespace glimmer;

namespace {

// Bytes that deflate into dynamic blocks (runs and noise), distinct per seed.
std::string Varied(std::size_t size, std::uint32_t seed) {
    std::string bytes;
    bytes.reserve(size);
    // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same bytes on each run and a
    // failure can be repeated.
    std::uint32_t x = seed * 2654435761u + 1;
    while (bytes.size() < size) {
        x = x * 1103515245u + 12345u;
        // A run is 1 to 700 bytes long, clipped to what is still missing: with 10 bytes left, a
        // draw of 300 gives 10. This makes the result exactly `size` bytes long, and a size of 0
        // gives an empty string.
        const std::size_t run = std::min<std::size_t>(size - bytes.size(), 1 + (x >> 20) % 700);
        // One bit of the generator picks between a run of a single byte, which packs well, and
        // noise, which hardly packs at all.
        if (x & 0x10000) {
            bytes.append(run, static_cast<char>(x >> 8));
        } else {
            for (std::size_t i = 0; i < run; ++i) {
                x = x * 1103515245u + 12345u;
                bytes += static_cast<char>(x >> 16);
            }
        }
    }
    return bytes;
}

// Sets a 32-bit field of the one entry's local header and of its directory
// record alike, so that the archive stays consistent and only the data
// contradicts it.
void SetEntryField(std::string& zip, std::size_t localAt, std::size_t directoryAt, std::uint32_t value) {
    // Writes the value with its lowest byte first, as ZIP stores numbers: 0x1234 becomes 34 12 00
    // 00.
    auto put = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(value >> (8 * i));
    };
    const std::size_t local = zip.find("PK\x03\x04");
    const std::size_t directory = zip.find("PK\x01\x02");
    // A fatal assertion needs a function that returns void, and it leaves only this helper, not
    // the test that called it. Both marks are checked before the first write, so a failure here
    // leaves the archive unchanged.
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(directory, std::string::npos);
    put(local + localAt);
    put(directory + directoryAt);
}

// Reads a field back in the byte order that SetEntryField writes, from the highest byte down: 34
// 12 00 00 gives 0x1234. The cast to unsigned char keeps a byte such as 0xFF from being
// sign-extended over the bits already gathered. The archive must hold a local header, as its
// position is not checked here.
std::uint32_t EntryField(const std::string& zip, std::size_t localAt) {
    const std::size_t local = zip.find("PK\x03\x04");
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(zip[local + localAt + i]);
    return v;
}

// Reads until the stream returns 0. An exception from opening or from a later read passes through
// to the caller, which the damage test relies on.
std::string ReadWhole(ZipReader& reader, const ZipEntryInfo& entry) {
    std::unique_ptr<ZipEntryStream> stream = reader.open(entry);
    std::string bytes;
    char buffer[7];  // small, so that an entry takes many reads
    while (std::size_t got = stream->read(buffer, sizeof buffer)) bytes.append(buffer, got);
    return bytes;
}

TEST(ZipReader, ListsFileEntriesInArchiveOrderCutAtTheLastSlash) {
    test::TempDir dir;
    const std::string zip = dir / "a.zip";
    // The third value of an entry asks for it to be stored instead of deflated. The folder entry
    // in the middle must not take up an index, so image1.png is expected at index 1, right after
    // document.xml.
    test::WriteZip(zip, {{"word/document.xml", "<x/>"},
                         {"word/media/", ""},
                         {"word/media/image1.png", test::PictureBytes("1")},
                         {"root.jpg", "j", true},
                         {"/leading.png", "p"}});
    ZipReader reader(zip);
    struct Expected {
        const char* path;
        const char* directory;
        const char* fileName;
    };
    // A path without a slash has an empty directory. A leading slash is cut off the file name and
    // also leaves the directory empty, while `path` keeps it.
    const Expected expected[] = {{"word/document.xml", "word", "document.xml"},
                                 {"word/media/image1.png", "word/media", "image1.png"},
                                 {"root.jpg", "", "root.jpg"},
                                 {"/leading.png", "", "leading.png"}};
    // Fatal, because the loop below indexes the entries by the expected count.
    ASSERT_EQ(reader.entries().size(), std::size(expected)) << "the folder entry is left out";
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ZipEntryInfo& entry = reader.entries()[i];
        EXPECT_EQ(entry.path, expected[i].path);
        EXPECT_EQ(entry.directory, expected[i].directory) << entry.path;
        EXPECT_EQ(entry.fileName, expected[i].fileName) << entry.path;
        EXPECT_FALSE(entry.encrypted) << entry.path;
    }
    EXPECT_EQ(reader.entries()[1].size, test::PictureBytes("1").size());
    EXPECT_EQ(ReadWhole(reader, reader.entries()[1]), test::PictureBytes("1"));
    EXPECT_EQ(ReadWhole(reader, reader.entries()[2]), "j") << "a stored entry reads as well";
}

TEST(ZipReader, WhatIsNoArchiveIsRefusedByKind) {
    test::TempDir dir;
    test::WriteFile(dir / "text.docx", "just text, long enough to be looked at as an archive");
    struct Case {
        std::string path;
        ZipOpenError::Kind kind;
    };
    // The three cases are a readable file with other content, a path that does not exist, and a
    // folder. The last two share one kind, since neither gives any bytes to judge.
    const Case cases[] = {{dir / "text.docx", ZipOpenError::Kind::NotZip},
                          {dir / "missing.docx", ZipOpenError::Kind::Unreadable},
                          {dir.str(), ZipOpenError::Kind::Unreadable}};
    for (const Case& c : cases) {
        try {
            ZipReader reader(c.path);
            // Reached only when the constructor did not throw, so a wrongly accepted file fails
            // the test instead of passing unnoticed.
            ADD_FAILURE() << c.path << " was opened";
        } catch (const ZipOpenError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.path << ": " << e.what();
            EXPECT_STRNE(e.what(), "") << c.path;
        }
    }
}

TEST(ZipReader, ExtractWritesOrKeepsAnExistingFileAsAsked) {
    test::TempDir dir;
    const std::string zip = dir / "a.zip";
    test::WriteZip(zip, {{"a/pic.png", "first"}, {"b/pic.png", "second"}});
    ZipReader reader(zip);
    const std::string target = dir / "pic.png";

    // The two entries share a file name but differ in content, so the text in the target tells
    // which extraction wrote it last. The order matters: write to a free path, meet the file
    // without permission to replace it, then replace it.
    ZipReader::Extraction made = reader.extract(reader.entries()[0], target, false);
    EXPECT_EQ(made.outcome, ZipReader::Outcome::Written);
    // The length of "first".
    EXPECT_EQ(made.bytes, 5u);
    EXPECT_EQ(reader.extract(reader.entries()[1], target, false).outcome, ZipReader::Outcome::Exists);
    EXPECT_EQ(test::ReadFile(target), "first") << "kept";
    EXPECT_EQ(reader.extract(reader.entries()[1], target, true).outcome, ZipReader::Outcome::Written);
    EXPECT_EQ(test::ReadFile(target), "second") << "replaced";
    EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"a.zip", "pic.png"}))
        << "no temporary file is left";
}

TEST(ZipReader, EncryptedEntriesAreNeverRead) {
    test::TempDir dir;
    const std::string zip = dir / "locked.zip";
    // The fourth value marks an entry as encrypted. The plain entry beside it shows that one
    // locked entry does not block the rest of the archive.
    test::WriteZip(zip, {{"a.png", "a", false, true}, {"open.png", "o"}});
    ZipReader reader(zip);
    ASSERT_EQ(reader.entries().size(), 2u);
    EXPECT_TRUE(reader.entries()[0].encrypted);
    EXPECT_FALSE(reader.entries()[1].encrypted);

    // Extraction reports encryption as an outcome, whereas opening a stream has no outcome to
    // return and throws. Overwriting is allowed here, so the refusal cannot come from an existing
    // file.
    EXPECT_EQ(reader.extract(reader.entries()[0], dir / "a.png", true).outcome, ZipReader::Outcome::Encrypted);
    EXPECT_THROW(reader.open(reader.entries()[0]), ZipEntryDamaged);
    EXPECT_EQ(reader.extract(reader.entries()[1], dir / "open.png", true).outcome, ZipReader::Outcome::Written);
    EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"locked.zip", "open.png"}));
}

TEST(ZipReader, DamagedDataFailsWithoutLeavingAFileOrTouchingTheOldOne) {
    test::TempDir dir;
    const std::string zip = dir / "a.zip";
    const std::string payload(4096, 'Q');
    // Stored, so that the payload stands in the archive byte for byte and can be found by
    // searching for it.
    test::WriteZip(zip, {{"pic.png", payload, true}});
    // Flip a byte of the stored data: the CRC check on reading must catch it.
    std::string bytes = test::ReadFile(zip);
    const std::size_t at = bytes.find(payload.substr(0, 64));
    ASSERT_NE(at, std::string::npos);
    // The search finds the start of the payload, and 100 lies well inside its 4096 bytes. The
    // headers stay intact, so the archive still opens and the damage shows only when the data is
    // read.
    bytes[at + 100] = 'X';
    test::WriteFile(zip, bytes);
    test::WriteFile(dir / "old.png", "mine");

    ZipReader reader(zip);
    ASSERT_EQ(reader.entries().size(), 1u);
    // The same damage is met on three ways: extraction to a free path, extraction over an existing
    // file, and plain reading. The old file must survive although overwriting was allowed, so it
    // may not be given up before the new data has proved good.
    EXPECT_THROW(reader.extract(reader.entries()[0], dir / "pic.png", false), ZipEntryDamaged);
    EXPECT_THROW(reader.extract(reader.entries()[0], dir / "old.png", true), ZipEntryDamaged);
    EXPECT_THROW(ReadWhole(reader, reader.entries()[0]), ZipEntryDamaged);
    EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"a.zip", "old.png"}));
    EXPECT_EQ(test::ReadFile(dir / "old.png"), "mine");
}

TEST(ZipReader, BoundsCutAnEntryShortAndLeaveNothing) {
    test::TempDir dir;
    const std::string zip = dir / "a.zip";
    test::WriteZip(zip, {{"big.png", std::string(200000, 'B')}});
    ZipReader reader(zip);

    ExtractionBounds limited;
    // The entry holds 200000 bytes, so a limit of 1000 is passed long before its end.
    limited.maxBytes = 1000;
    try {
        reader.extract(reader.entries()[0], dir / "big.png", false, limited);
        ADD_FAILURE() << "the limit did not cut the entry";
    } catch (const ZipExtractionCut& e) {
        EXPECT_EQ(e.why(), ExtractionCut::Why::OutputLimit);
    }
    // Set before the extraction starts, so the cut does not depend on the timing of a second
    // thread. The flag is handed over by pointer and must outlive the call.
    std::atomic<bool> stop{true};
    ExtractionBounds stopped;
    stopped.stop = &stop;
    try {
        reader.extract(reader.entries()[0], dir / "big.png", false, stopped);
        ADD_FAILURE() << "the stop did not cut the entry";
    } catch (const ZipExtractionCut& e) {
        EXPECT_EQ(e.why(), ExtractionCut::Why::Stopped);
    }
    EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"a.zip"}));
}

TEST(ZipReader, AnUnwritableTargetIsAWriteErrorNotDamage) {
    test::TempDir dir;
    const std::string zip = dir / "a.zip";
    test::WriteZip(zip, {{"pic.png", "p"}});
    ZipReader reader(zip);
    // The archive is sound and only the target's parent folder is missing, so the error must be
    // one of the file system.
    EXPECT_THROW(reader.extract(reader.entries()[0], dir / "no/such/folder/pic.png", true), std::system_error);
}



TEST(ZipReader, BytesAfterTheEndRecordAreNoPartOfTheArchive) {
    test::TempDir dir;
    test::WriteZip(dir / "a.zip", {{"ppt/media/image1.png", test::PictureBytes("1")},
                                   {"ppt/media/image2.jpg", test::PictureBytes("2"), true}});
    const std::string whole = test::ReadFile(dir / "a.zip");
    // A comment of 5 bytes that the record says it has, then bytes after.
    std::string commented = whole;
    // An end record without a comment closes with a two-byte comment length, low byte first.
    // Setting the low byte to 5 announces the five letters of "notes", which makes them part of
    // the archive and not trailing bytes.
    commented[commented.size() - 2] = 5;
    commented += "notes";
    struct Case {
        const char* name;
        std::string bytes;
        bool trailing;
    };
    const Case cases[] = {
        {"as written", whole, false},
        {"with its comment", commented, false},
        {"one byte after", whole + std::string(1, '\0'), true},
        {"a few KB after", whole + std::string(4096, '\x5A'), true},
        {"after its comment", commented + "\r\n", true},
        // A second end record's mark among the bytes after: the last whole
        // record before the end decides.
        {"a stray end mark after", whole + "PK\x05\x06" + std::string(30, '\0'), true},
    };
    for (const Case& c : cases) {
        // The same file is rewritten for each case, and the reader of the previous case is already
        // destroyed by then.
        test::WriteFile(dir / "t.zip", c.bytes);
        try {
            ZipReader reader(dir / "t.zip");
            EXPECT_EQ(reader.trailingBytes(), c.trailing) << c.name;
            ASSERT_EQ(reader.entries().size(), 2u) << c.name;
            EXPECT_EQ(ReadWhole(reader, reader.entries()[0]), test::PictureBytes("1")) << c.name;
            EXPECT_EQ(ReadWhole(reader, reader.entries()[1]), test::PictureBytes("2")) << c.name;
        } catch (const ZipOpenError& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
    // Cut inside its directory, an archive has no end record to go by.
    test::WriteFile(dir / "cut.zip", whole.substr(0, whole.size() - 30));
    EXPECT_THROW(ZipReader(dir / "cut.zip"), ZipOpenError);
}

TEST(ZipReader, TheHeadOfAnEntryIsItsFirstBytes) {
    test::TempDir dir;
    const std::string big(100000, 'q');
    // The four letters in front differ from the filler, so a head that began anywhere but at the
    // first byte would not match.
    test::WriteZip(dir / "a.zip", {{"big.bin", "PNG?" + big, true}, {"short", "ab"}});
    ZipReader reader(dir / "a.zip");
    EXPECT_EQ(reader.head(reader.entries()[0], 512), ("PNG?" + big).substr(0, 512));
    // Asking for more than the entry holds gives just its 2 bytes, without padding or an error.
    EXPECT_EQ(reader.head(reader.entries()[1], 512), "ab");
}

// Sizes about the copy buffer's (256 KB) and the first byte, which a stored
// entry's copy reads on its own.
TEST(ZipReader, ExtractionGivesEveryEntryItsBytesStoredOrDeflated) {
    test::TempDir dir;
    // 262144 is 256 * 1024, so its neighbours fall one byte short of a full buffer and one byte
    // over it. 700001 fills two buffers and leaves 175713 bytes for a third.
    const std::size_t sizes[] = {0, 1, 2, 4095, 262143, 262144, 262145, 700001};
    std::vector<test::ZipEntry> entries;
    std::uint32_t seed = 1;
    // The seed grows with each entry, so two entries of the same size, one stored and one
    // deflated, still differ and a mix-up shows.
    for (const bool store : {true, false})
        for (const std::size_t size : sizes)
            entries.push_back({(store ? "stored-" : "deflated-") + std::to_string(size), Varied(size, seed++), store});
    test::WriteZip(dir / "a.zip", entries);
    ZipReader reader(dir / "a.zip");
    ASSERT_EQ(reader.entries().size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntryInfo& entry = reader.entries()[i];
        // All entries go to one path in turn. The 700001 stored bytes are followed by an empty
        // deflated entry, so a tail left over from the earlier file would show.
        const ZipReader::Extraction done = reader.extract(entry, dir / "out", true);
        EXPECT_EQ(done.bytes, entries[i].content.size()) << entry.path;
        // A plain comparison inside EXPECT_TRUE keeps a failure from printing hundreds of
        // thousands of bytes.
        EXPECT_TRUE(test::ReadFile(dir / "out") == entries[i].content) << entry.path;
    }
}

TEST(ZipReader, DataThatContradictsItsHeadersIsDamageAndLeavesNothing) {
    // Offsets of the fields in a local header and in a directory record.
    static constexpr std::size_t kCrc[] = {14, 16}, kPacked[] = {18, 20}, kSize[] = {22, 24};
    struct Case {
        const char* name;
        bool store;
        void (*damage)(std::string& zip, const std::string& content);
    };
    const Case cases[] = {
        {"stored, CRC of other bytes", true,
         [](std::string& zip, const std::string&) { SetEntryField(zip, kCrc[0], kCrc[1], EntryField(zip, kCrc[0]) ^ 1); }},
        {"deflated, CRC of other bytes", false,
         [](std::string& zip, const std::string&) { SetEntryField(zip, kCrc[0], kCrc[1], EntryField(zip, kCrc[0]) ^ 1); }},
        {"deflated, one byte more than it inflates to", false,
         [](std::string& zip, const std::string& content) {
             // The content has 300000 bytes, so the headers claim 300001 and the stream ends
             // before the claim is met.
             SetEntryField(zip, kSize[0], kSize[1], static_cast<std::uint32_t>(content.size() + 1));
         }},
        {"deflated, one byte less than it inflates to", false,
         [](std::string& zip, const std::string& content) {
             SetEntryField(zip, kSize[0], kSize[1], static_cast<std::uint32_t>(content.size() - 1));
         }},
        {"deflated, its packed bytes cut short", false,
         [](std::string& zip, const std::string&) {
             // Half the packed size still points inside the archive, so the entry opens but its
             // stream breaks off before the end.
             SetEntryField(zip, kPacked[0], kPacked[1], EntryField(zip, kPacked[0]) / 2);
         }},
        {"deflated, garbage inside its stream", false,
         [](std::string& zip, const std::string&) {
             // The first match is the name in the local header, and the data is taken to start
             // right after its 7 letters. The 360 overwritten bytes stay inside the stream,
             // because the noise in the content keeps it far longer than 400 bytes.
             const std::size_t data = zip.find("pic.png") + 7;
             for (std::size_t i = 40; i < 400; ++i) zip[data + i] = static_cast<char>(0xFF);
         }},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so the listing at the end shows only what this case left.
        test::TempDir dir;
        const std::string content = Varied(300000, 7);
        test::WriteZip(dir / "a.zip", {{"pic.png", content, c.store}});
        std::string zip = test::ReadFile(dir / "a.zip");
        c.damage(zip, content);
        test::WriteFile(dir / "a.zip", zip);
        test::WriteFile(dir / "old.png", "mine");
        try {
            ZipReader reader(dir / "a.zip");
            ASSERT_EQ(reader.entries().size(), 1u) << c.name;
            // Overwriting is allowed in both calls, so an existing target cannot be what stops
            // them.
            EXPECT_THROW(reader.extract(reader.entries()[0], dir / "pic.png", true), ZipEntryDamaged) << c.name;
            EXPECT_THROW(reader.extract(reader.entries()[0], dir / "old.png", true), ZipEntryDamaged) << c.name;
        } catch (const ZipOpenError& e) {
            ADD_FAILURE() << c.name << ": the damage was meant for the data, not the directory: " << e.what();
        }
        EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"a.zip", "old.png"})) << c.name;
        EXPECT_EQ(test::ReadFile(dir / "old.png"), "mine") << c.name;
    }
}

}  // namespace
