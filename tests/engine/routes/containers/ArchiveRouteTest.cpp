// Comic books in RAR, 7z and tar, books whose suffix lies about what they
// are, and the Office Open XML kinds that take the container route: the
// pictures written are compared byte for byte with the source pictures.
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <atomic>
#include <map>

#include "ArchiveReader.h"
#include "EngineRun.h"
#include "EngineTestOptions.h"
#include "ExtractionEngine.h"
#include "FileSignature.h"
#include "PictureEntry.h"
#include "TestSupport.h"

using namespace glimmer;

namespace {

// The macro must expand to a string literal, because it is joined to "/archive/" at compile time.
// The closing slash lets the tests append fixture names directly.
const std::string kData = GLIMMERDOC_TEST_DATA "/archive/";

// The source bytes of a fixture's picture, against which the extracted files are compared.
std::string Picture(const std::string& name) { return test::ReadFile(kData + "pictures/" + name); }

// Writes a ustar archive of regular files, in this order, with libarchive.
void WriteTar(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files) {
    // The function returns void because ASSERT_EQ needs that. A failed open leaves just this
    // helper, and the calling test goes on with the failure recorded.
    archive* out = archive_write_new();
    archive_write_set_format_ustar(out);
    ASSERT_EQ(archive_write_open_filename(out, path.c_str()), ARCHIVE_OK);
    for (const auto& [name, content] : files) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size has to be set before the header is written, since tar stores it in the header
        // ahead of the data.
        archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
        archive_write_header(out, entry);
        archive_write_data(out, content.data(), content.size());
        archive_entry_free(entry);
    }
    // Closing writes the blocks that end the archive; freeing then releases the writer.
    archive_write_close(out);
    archive_write_free(out);
}

// Every file entry of an archive as libarchive reads it (ZIP through its
// directory, tar plain), name -> bytes: a reading independent of ours.
std::map<std::string, std::string> EntriesOf(const std::string& path) {
    std::map<std::string, std::string> entries;
    archive* in = archive_read_new();
    // The seekable ZIP reader goes by the central directory at the end of the file, so it can
    // serve as a reference for a whole ZIP but not for one cut short.
    archive_read_support_format_zip_seekable(in);
    archive_read_support_format_tar(in);
    // An archive that cannot be opened gives an empty map. The tests notice it through the count
    // of entries or a failed lookup.
    if (archive_read_open_filename(in, path.c_str(), 1 << 16) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(in, &entry) == ARCHIVE_OK) {
            if (archive_entry_filetype(entry) != AE_IFREG) continue;
            std::string& bytes = entries[archive_entry_pathname(entry)];
            char buffer[1 << 14];
            la_ssize_t n = 0;
            while ((n = archive_read_data(in, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }
    archive_read_free(in);
    return entries;
}

// For a path without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text comes
// back.
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Runs the engine on fixtures or on archives made in dir, and collects the notices shown to the
// user. Unlike the fixture for the tool routes, it does not create a missing document, which one
// damage case relies on.
class ArchiveRouteTest : public testing::Test {
protected:
    ExtractionJob Run(const std::string& document, const std::string& baseName, int folderPerDocument = 1,
                      EngineOptions options = {}) {
        // An empty WorkFolder means that the caller gave no options. A test that wants to change
        // one setting starts from Options(), so that its WorkFolder is filled and its changes are
        // kept.
        if (options.WorkFolder.empty()) options = Options();
        return test::RunDocument(ExtractionEngine(options), document, dir / "out", baseName,
                                 folderPerDocument);
    }
    // No console runner is passed, since these routes are tested without external tools. The
    // callback holds this, so the options must not outlive the fixture.
    EngineOptions Options() {
        return test::TestOptions(work.str(), "", nullptr,
                                 [this](const ExtractionJob&, const std::string& m) { notices.push_back(m); });
    }
    // A copy of a fixture in the test's folder, under another name.
    std::string Copy(const std::string& fixture, const std::string& name) {
        test::WriteFile(dir / name, test::ReadFile(kData + fixture));
        return dir / name;
    }

    test::TempDir dir;
    test::TempDir work;
    // Notices pile up over the runs of one test; a test that counts them again must clear the list
    // first.
    std::vector<std::string> notices;
};

TEST_F(ArchiveRouteTest, BooksAndPackagesGiveExactlyTheirPictures) {
    struct Case {
        std::string fixture;
        std::map<std::string, std::string> written;  // name -> source picture
        std::vector<std::string> notes;
    };
    // The books share these two pages. A thumbnail and a text file are also packed in, and must
    // not be written.
    const std::map<std::string, std::string> pages = {{"001.jpg", "001.jpg"}, {"002.png", "002.png"}};
    // The comic books cover 7z, RAR in two generations, and tar both plain and under five
    // compressions. Where the suffix names another format the job is still Ok, but carries a note
    // saying what the document was read as. The last two rows are Office packages, whose pictures
    // lie under other names than their sources.
    const std::vector<Case> cases = {
        {"pages.cb7", pages, {}},
        {"pages.cbt", pages, {}},
        {"pages-gzip.cbt", pages, {}},
        {"pages-bzip2.cbt", pages, {}},
        {"pages-xz.cbt", pages, {}},
        {"pages-zstd.cbt", pages, {}},
        {"pages-lz4.cbt", pages, {}},
        {"pages-rar4.cbr", pages, {}},
        {"pages-rar5.cbr", pages, {}},
        {"zip-inside.cbr", pages, {"the document is a ZIP archive; read as one"}},
        {"sevenzip-inside.cbz", pages, {"the document is a RAR, 7z or tar archive; read as one"}},
        {"sketch.vsdx", {{"image1.png", "002.png"}}, {}},
        {"book.xlsb", {{"image1.jpg", "001.jpg"}}, {}},
    };
    for (const Case& c : cases) {
        // "pages.cb7" and "pages.cbt" both write to "out/pages", so without this a leftover from
        // one row could hide a failure in the next.
        std::filesystem::remove_all(dir / "out");
        ExtractionJob job = Run(kData + c.fixture, c.fixture);
        EXPECT_EQ(job.Status, JobStatus::Ok) << c.fixture << ": " << (job.Notes.empty() ? "" : job.Notes[0]);
        EXPECT_EQ(job.Notes, c.notes) << c.fixture;
        // The expected folder is the fixture's name up to its last dot: "pages-gzip.cbt" gives
        // "out/pages-gzip".
        const std::string folder = dir / ("out/" + c.fixture.substr(0, c.fixture.rfind('.')));
        // The names come out of a std::map and are therefore sorted, as the folder listing is
        // expected to be.
        std::vector<std::string> names;
        for (const auto& [name, source] : c.written) names.push_back(name);
        EXPECT_EQ(test::ListFolder(folder, true), names) << c.fixture << ": the thumbnail and the text are left out";
        for (const auto& [name, source] : c.written)
            EXPECT_EQ(test::ReadFile(folder + "/" + name), Picture(source)) << c.fixture << ": " << name;
        // Fatal on purpose: the next line reads the first picture and must not run on an empty
        // list.
        ASSERT_EQ(job.Pictures.size(), c.written.size()) << c.fixture;
        EXPECT_EQ(job.Pictures[0].MediaType.substr(0, 6), "image/") << c.fixture;
    }
}

TEST_F(ArchiveRouteTest, TheSuffixDoesNotDecideTheFormat) {
    // "truncated.cb7" is still recognised, because the opening bytes are enough for a signature. A
    // PNG gives Unknown, as a picture is no container.
    const std::pair<const char*, FileSignature> cases[] = {
        {"pages-rar4.cbr", FileSignature::Rar},     {"pages-rar5.cbr", FileSignature::Rar},
        {"pages.cb7", FileSignature::SevenZip},     {"truncated.cb7", FileSignature::SevenZip},
        {"pages.cbt", FileSignature::Tar},          {"zip-inside.cbr", FileSignature::Zip},
        {"sevenzip-inside.cbz", FileSignature::SevenZip}, {"pictures/002.png", FileSignature::Unknown},
    };
    for (const auto& [fixture, signature] : cases)
        EXPECT_EQ(ReadFileSignature(kData + fixture), signature) << fixture;
    // A RAR named .cbz, and a 7z named .cbt: read by what they are.
    EXPECT_EQ(Run(Copy("pages-rar5.cbr", "rar-inside.cbz"), "rar-inside.cbz").ImageCount, 2);
    EXPECT_EQ(Run(Copy("pages.cb7", "odd.cbt"), "odd.cbt").ImageCount, 2);
    // Only a comic book is taken so: a .docx packed as 7z stays a damaged
    // package, a 7z of no known suffix unsupported.
    EXPECT_EQ(Run(Copy("pages.cb7", "report.docx"), "report.docx").Status, JobStatus::Damaged);
    EXPECT_EQ(Run(Copy("pages.cb7", "pages.bin"), "pages.bin").Status, JobStatus::Unsupported);
}

// The counter is tried against names already taken, not only against equal originals. The first
// 001.jpg keeps its name and the second becomes 001-2.jpg. The third entry is itself called
// 001-2.jpg, finds that name in use and becomes 001-2-2.jpg. With folderPerDocument 0 the base
// name is the prefix as given, so "scan.cbt" keeps its suffix there.
TEST_F(ArchiveRouteTest, SameBareNamesGetTheCountersOfTheJob) {
    const std::string book = dir / "scan.cbt";
    // Besides the clashing names, the archive holds a path that climbs out, an entry "ch4/." that
    // has no file name, and a text file. The last two yield nothing and cause no note, so the job
    // stays Ok.
    WriteTar(book, {{"ch1/001.jpg", "one"}, {"ch2/001.jpg", "two"}, {"ch3/001-2.jpg", "three"},
                    {"../../escape.png", "four"}, {"ch4/.", "dot"}, {"ch5/page.txt", "not taken"}, {"ch6/page.webp", "taken"}});
    ExtractionJob job = Run(book, "scan.cbt", 0);
    EXPECT_EQ(job.Status, JobStatus::Ok);
    EXPECT_EQ(test::ListFolder(dir / "out"), (std::vector<std::string>{"scan.cbt-001-2-2.jpg", "scan.cbt-001-2.jpg",
                                                                       "scan.cbt-001.jpg", "scan.cbt-escape.png",
                                                                       "scan.cbt-page.webp"}));
    EXPECT_EQ(test::ReadFile(dir / "out/scan.cbt-001.jpg"), "one");
    EXPECT_EQ(test::ReadFile(dir / "out/scan.cbt-001-2.jpg"), "two");
    EXPECT_EQ(test::ReadFile(dir / "out/scan.cbt-001-2-2.jpg"), "three");
    EXPECT_EQ(test::ReadFile(dir / "out/scan.cbt-escape.png"), "four") << "a path that climbs stays in the folder";
    EXPECT_FALSE(std::filesystem::exists(dir / "escape.png"));
}

// Two kinds of locked book. Where the names can be read, the open page is written and the locked
// one is noted, which makes the job Partial. Where the list of names is itself encrypted nothing
// can be taken, and the job is Encrypted. Both set PasswordRequested and show a single notice.
TEST_F(ArchiveRouteTest, EncryptedEntriesAreLeftOutWithOneNotice) {
    ExtractionJob job = Run(kData + "locked-entries.cb7", "locked-entries.cb7");
    EXPECT_EQ(job.Status, JobStatus::Partial);
    EXPECT_TRUE(job.PasswordRequested);
    EXPECT_EQ(notices, (std::vector<std::string>{"Password protected documents are not yet supported..."}));
    EXPECT_EQ(job.Notes, (std::vector<std::string>{"pages/extra/002.png: encrypted; left out"}));
    EXPECT_EQ(test::ListFolder(dir / "out/locked-entries"), (std::vector<std::string>{"001.jpg"}));
    EXPECT_EQ(test::ReadFile(dir / "out/locked-entries/001.jpg"), Picture("001.jpg"));

    // Without this the notice of the first book would be counted again below.
    notices.clear();
    ExtractionJob hidden = Run(kData + "locked-names.cb7", "locked-names.cb7");
    EXPECT_EQ(hidden.Status, JobStatus::Encrypted);
    EXPECT_TRUE(hidden.PasswordRequested);
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(hidden.ImageCount, 0);
}

TEST_F(ArchiveRouteTest, DamageLosesOnlyWhatCannotBeRead) {
    // A stored 7z page whose bytes no longer match their CRC.
    std::string book = test::ReadFile(kData + "pages-stored.cb7");
    // The page can be found by its first 64 bytes because this archive stores it uncompressed.
    const std::size_t at = book.find(Picture("001.jpg").substr(0, 64));
    ASSERT_NE(at, std::string::npos);
    // The changed byte lies 100 bytes into the page, past the 64 that were searched for. XOR with
    // a value other than zero is sure to alter it, so the stored CRC no longer fits.
    book[at + 100] = static_cast<char>(book[at + 100] ^ 0x55);
    test::WriteFile(dir / "bad-crc.cb7", book);
    test::WriteFile(dir / "text.cbr", "plain text, not an archive");

    struct Case {
        std::string document;
        JobStatus status;
        std::vector<std::string> written;
        std::vector<std::string> noteStarts;
    };
    // The outcome depends on where a format keeps its directory. Tar is read from front to back,
    // so a cut book still gives its first page. A 7z has its directory at the end, so a cut one
    // gives nothing. With one bad CRC just that page is lost, and the other is written.
    const std::vector<Case> cases = {
        {kData + "truncated.cbt", JobStatus::Partial, {"001.jpg"},
         {"pages/extra/002.png: ", "the archive cannot be read after pages/extra/002.png"}},
        {kData + "truncated.cb7", JobStatus::Damaged, {}, {"not a readable RAR, 7z or tar archive"}},
        {dir / "bad-crc.cb7", JobStatus::Partial, {"002.png"}, {"pages/001.jpg: "}},
        {dir / "text.cbr", JobStatus::Damaged, {}, {"not a readable RAR, 7z or tar archive"}},
        {dir / "missing.cb7", JobStatus::Unreadable, {}, {"cannot open the document"}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "out");
        // The base name is the same for all rows, so the pictures are expected in "out/book"
        // whatever the document is called.
        ExtractionJob job = Run(c.document, "book.cbt");
        EXPECT_EQ(JobStatusName(job.Status), JobStatusName(c.status)) << c.document;
        EXPECT_FALSE(job.HasError) << c.document;
        EXPECT_EQ(test::ListFolder(dir / "out/book"), c.written) << c.document << ": nothing half-written";
        for (const std::string& name : c.written)
            EXPECT_EQ(test::ReadFile(dir / "out/book/" + name), Picture(name)) << c.document;
        // The count must match before the loop below indexes both lists.
        ASSERT_EQ(job.Notes.size(), c.noteStarts.size()) << c.document << ": " << testing::PrintToString(job.Notes);
        // rfind with position 0 asks whether the note begins with the text. What follows the start
        // is left open, so the test does not depend on the exact wording of the reader's error.
        for (std::size_t i = 0; i < c.noteStarts.size(); ++i)
            EXPECT_EQ(job.Notes[i].rfind(c.noteStarts[i], 0), 0u) << c.document << ": " << job.Notes[i];
    }
}

TEST_F(ArchiveRouteTest, TheOutputLimitAndTheStopEndTheBook) {
    const std::string book = dir / "big.cbt";
    // With a limit of 1000 bytes, a fits with 600, while b would bring the total to 1200. The
    // single byte of c would still fit after a, but the limit ends the whole book instead of
    // skipping one entry.
    WriteTar(book, {{"a.png", std::string(600, 'a')}, {"b.png", std::string(600, 'b')}, {"c.png", "c"}});
    EngineOptions limited = Options();
    limited.MaxOutputBytes = 1000;
    ExtractionJob job = Run(book, "r", 0, limited);
    EXPECT_EQ(job.Status, JobStatus::Partial);
    EXPECT_EQ(test::ListFolder(dir / "out"), std::vector<std::string>{"r-a.png"}) << "b is removed, c not begun";
    ASSERT_EQ(job.Notes.size(), 1u);
    EXPECT_NE(job.Notes[0].find("output limit of 1000 bytes"), std::string::npos) << job.Notes[0];

    std::filesystem::remove_all(dir / "out");
    // The flag is already set when the run begins, so not even the first page may be written.
    const std::atomic<bool> stop{true};
    EngineOptions stopping = Options();
    stopping.StopRequested = &stop;
    ExtractionJob stopped = Run(book, "r", 0, stopping);
    EXPECT_EQ(stopped.Status, JobStatus::Stopped);
    EXPECT_EQ(stopped.ImageCount, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "out/r-a.png"));
}

// Checks the suffix found from a file's opening bytes, with the empty string standing for no
// picture. Near misses sit beside the real heads, since a loose test would take text such as "BMW,
// the car" for a bitmap.
TEST(PictureSignature, FirstBytesTellTheFormatOrNone) {
    using namespace std::string_literals;
    // Four bytes and 36 zeros put " EMF" at offset 40, where an EMF header carries its signature.
    // A later row has the same start with zeros throughout and must give nothing.
    const std::string emf = "\x01\0\0\0"s + std::string(36, '\0') + " EMF"s + std::string(8, '\0');
    // The s suffix keeps the zero bytes inside the strings, where a plain literal would end at the
    // first one. Literals such as "\x1C" "ftyp" are split because f is a hex digit and would be
    // drawn into the escape. The SVG rows show that a byte order mark, a comment and a DOCTYPE are
    // skipped to reach the root element, which must be svg itself and not svgfont or an html that
    // contains one.
    const std::pair<std::string, std::string> cases[] = {
        {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, "jpg"},
        {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "png"},
        {"GIF87a\x01\0"s, "gif"},
        {"MM\0*\0\0\0\x08"s, "tif"},
        {"II+\0\x08\0\0\0"s, "tif"},
        {"BM\x3A\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"s, "bmp"},
        {"BMW, the car, is no bitmap"s, ""},
        {"RIFF\x24\0\0\0WEBPVP8L"s, "webp"},
        {"RIFF\x24\0\0\0WAVEfmt "s, ""},
        {"\0\0\0\x1C" "ftypavif\0\0\0\0avifmif1miaf"s, "avif"},
        // A HEIF structure whose brands include AVIF is AVIF.
        {"\0\0\0\x18" "ftypmif1\0\0\0\0mif1avif"s, "avif"},
        {"\0\0\0\x18" "ftypheic\0\0\0\0mif1heic"s, "heic"},
        {"\0\0\0\x14" "ftypmif1\0\0\0\0mif1"s, "heif"},
        // A video's file type box, and a brand only in the minor version.
        {"\0\0\0\x18" "ftypmp42\0\0\0\0isommp42"s, ""},
        {"\0\0\0\x10" "ftypmp42avif"s, ""},
        {"\xFF\x0A\xFA\x7F\x01\x90\x08\0"s, "jxl"},
        {"\0\0\0\x0CJXL \r\n\x87\n\0\0\0\x14" "ftypjxl "s, "jxl"},
        {"\0\0\0\x0CjP  \r\n\x87\n\0\0\0\x14" "ftypjp2 "s, "jp2"},
        {"\xFF\x4F\xFF\x51\0\x2F\0\0"s, "j2k"},
        {emf, "emf"},
        {"\x01\0\0\0"s + std::string(44, '\0'), ""},
        {"\xD7\xCD\xC6\x9A\0\0"s, "wmf"},
        {"\x01\0\x09\0\0\x03\x22\0\0\0\x05\0\x10\0\0\0\0\0"s, "wmf"},
        {"\x02\0\x09\0\0\x01\x22\0\0\0\x05\0\x10\0\0\0\0\0"s, "wmf"},
        {"\x01\0\x09\0\0\x02\x22\0\0\0\x05\0\x10\0\0\0\0\0"s, ""},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- a > b -->\n<!DOCTYPE svg [ <!ENTITY e \"x\"> ]>\n<svg width=\"1\"/>"s,
         "svg"},
        {"<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\"/>"s, "svg"},
        {"<?xml version=\"1.0\"?><html><svg/></html>"s, ""},
        {"<svgfont/>"s, ""},
        {"<!-- never closed <svg/>"s, ""},
        {"\xFF"s, ""},
        {""s, ""},
    };
    for (const auto& [head, suffix] : cases) EXPECT_EQ(PictureSuffixOf(head), suffix) << testing::PrintToString(head);
}

// The function gets the entry's first bytes through a callback, so that an entry is read just when
// its name leaves the matter open. The test counts the calls as well as checking the name.
TEST(PictureEntryName, OnlyWhatMayHideAPictureIsOpened) {
    const std::string png = Picture("002.png");
    struct Case {
        std::string directory, fileName;
        std::uint64_t size;
        bool opened;
        std::optional<std::string> name;
    };
    // A known picture suffix settles the name unread. Otherwise the suffix found in the bytes is
    // appended and the old one kept, as in "cover.DAT.png". The callback would return a PNG for
    // the rows below too, so their nullopt comes from folder, name or size alone.
    const Case cases[] = {
        {"word/media", "image1.png", 115, false, "image1.png"},  // by its suffix
        {"word/embeddings", "image1.bin", 115, true, "image1.bin.png"},
        {"", "page001", 115, true, "page001.png"},
        {"OEBPS", "cover.DAT", 115, true, "cover.DAT.png"},
        // Parts and fonts are never opened, whatever they hold.
        {"word", "document.xml", 115, false, std::nullopt},
        {"_rels", ".rels", 115, false, std::nullopt},
        {"OEBPS", "content.OPF", 115, false, std::nullopt},
        {"Documents/1/Pages", "1.fpage", 115, false, std::nullopt},
        {"fonts", "a.woff2", 115, false, std::nullopt},
        // Nor are previews, AppleDouble files, or what is too short.
        {"Thumbnails", "thumb", 115, false, std::nullopt},
        {"docProps", "thumbnail", 115, false, std::nullopt},
        {"__MACOSX/pages", "._page", 115, false, std::nullopt},
        {"", "tiny", 7, false, std::nullopt},
    };
    for (const Case& c : cases) {
        int opened = 0;
        const std::optional<std::string> name = PictureEntryName(c.directory, c.fileName, c.size, [&] {
            ++opened;
            // The view points into png, which outlives the call.
            return std::string_view(png);
        });
        EXPECT_EQ(name, c.name) << c.directory << "/" << c.fileName;
        EXPECT_EQ(opened, c.opened ? 1 : 0) << c.directory << "/" << c.fileName;
    }
    // A head that cannot be read, or shows no picture: none.
    EXPECT_EQ(PictureEntryName("", "page", 100, [] () -> std::string_view { throw ArchiveEntryDamaged("bad", false); }),
              std::nullopt);
    // This entry is opened, but its bytes match no picture format, so it gets no name.
    EXPECT_EQ(PictureEntryName("", "page", 100, [] { return std::string_view("plain text"); }), std::nullopt);
}

// The same entries are packed once as ZIP and once as tar, and must give the same names, media
// types and bytes. libarchive's reading of the fixture serves as the reference.
TEST_F(ArchiveRouteTest, PicturesAreKnownByTheirFirstBytesWhateverTheirNames) {
    // name written -> media type; each the entry's bytes unchanged.
    const std::map<std::string, std::string> expected = {
        {"page01.jpg", "image/jpeg"}, {"page02.bin.png", "image/png"}, {"p03.webp", "image/webp"},
        {"p04.avif", "image/avif"},   {"p05.heic", "image/heic"},      {"p06.jxl", "image/jxl"},
        {"p07.jp2", "image/jp2"},     {"p08.j2k", "image/jp2"},        {"p09.gif", "image/gif"},
        {"p10.tif", "image/tiff"},    {"p11.bmp", "image/bmp"},        {"p12.dat.svg", "image/svg+xml"}};
    for (const std::string fixture : {"sniffed.cbz", "sniffed.cbt"}) {
        const std::map<std::string, std::string> entries = EntriesOf(kData + fixture);
        // Twelve pictures, one text and one XML part.
        ASSERT_EQ(entries.size(), 14u) << fixture;
        std::filesystem::remove_all(dir / "out");
        ExtractionJob job = Run(kData + fixture, "book", 0);
        EXPECT_EQ(job.Status, JobStatus::Ok) << fixture;
        EXPECT_EQ(job.Notes, std::vector<std::string>{}) << fixture;
        std::map<std::string, std::string> written;
        for (const WrittenPicture& picture : job.Pictures) {
            // The base name is "book" and no folder is made, so five characters, "book-", stand
            // before the entry's name.
            const std::string name = FileName(picture.Path).substr(5);  // after "book-"
            written[name] = picture.MediaType;
            // The entry is the written name, or the name before the appended suffix.
            const std::string entry = entries.count(name) ? name : name.substr(0, name.rfind('.'));
            ASSERT_EQ(entries.count(entry), 1u) << fixture << ": " << name;
            EXPECT_EQ(test::ReadFile(picture.Path), entries.at(entry)) << fixture << ": " << name;
        }
        EXPECT_EQ(written, expected) << fixture << ": the text and the XML part that holds an SVG are left out";
    }
    // One page is also compared with its source file, so that the test does not rest on
    // libarchive's reading alone.
    EXPECT_EQ(test::ReadFile(dir / "out/book-page01.jpg"), Picture("001.jpg"));
}

// A ZIP keeps its directory at the end, so a cut file has lost it and the entries must be found
// from the front. Whole entries are written, and the one the cut runs through is left out and
// noted. The job is Partial as long as something was recovered.
TEST_F(ArchiveRouteTest, AZipCutShortGivesTheEntriesItHoldsWhole) {
    // The book: five pages, cut inside the fourth.
    ExtractionJob job = Run(kData + "cut.cbz", "cut.cbz");
    EXPECT_EQ(job.Status, JobStatus::Partial);
    EXPECT_EQ(test::ListFolder(dir / "out/cut", true), (std::vector<std::string>{"001.jpg", "002.jpg", "003.jpg"}));
    for (const char* page : {"001.jpg", "002.jpg", "003.jpg"})
        EXPECT_EQ(test::ReadFile(dir / ("out/cut/" + std::string(page))), Picture(std::string("cut/") + page)) << page;
    // One note is about the page that was cut, the other about the archive as a whole with the
    // number of pictures recovered.
    ASSERT_EQ(job.Notes.size(), 2u) << testing::PrintToString(job.Notes);
    EXPECT_EQ(job.Notes[0].rfind("004.jpg: ", 0), 0u) << job.Notes[0];
    EXPECT_EQ(job.Notes[1].rfind("not a readable ZIP archive (", 0), 0u) << job.Notes[1];
    EXPECT_NE(job.Notes[1].find("cut short"), std::string::npos) << job.Notes[1];
    EXPECT_NE(job.Notes[1].find(", 3 whole pictures were recovered; nothing could be read after 004.jpg"),
              std::string::npos)
        << job.Notes[1];

    // An Office package cut likewise at 60 %: each picture it gives is one
    // of the whole package's, byte for byte.
    const std::string pptx = test::ReadFile(kData + "wild/bug62513.pptx");
    // Multiplying before dividing keeps the integer arithmetic near 60 %; 6 / 10 by itself would
    // be 0.
    test::WriteFile(dir / "cut.pptx", pptx.substr(0, pptx.size() * 6 / 10));
    // Read from the uncut package, as the cut one has no directory for libarchive to go by.
    const std::map<std::string, std::string> whole = EntriesOf(kData + "wild/bug62513.pptx");
    ExtractionJob office = Run(dir / "cut.pptx", "cut.pptx", 0);
    EXPECT_EQ(office.Status, JobStatus::Partial);
    // A lower bound is enough here, since the loop checks the bytes of whatever was recovered and
    // the last note must give the same number.
    ASSERT_GE(office.Pictures.size(), 3u);
    for (const WrittenPicture& picture : office.Pictures) {
        const auto entry = whole.find(picture.Source.Entry);
        ASSERT_NE(entry, whole.end()) << picture.Source.Entry;
        EXPECT_EQ(test::ReadFile(picture.Path), entry->second) << picture.Source.Entry;
    }
    ASSERT_FALSE(office.Notes.empty());
    EXPECT_NE(office.Notes.back().find(", " + std::to_string(office.Pictures.size()) + " whole pictures were recovered"),
              std::string::npos)
        << office.Notes.back();

    // Not a ZIP's start: no entry to read, the document damaged as before.
    test::WriteFile(dir / "text.cbz", "plain text, long enough to be looked at as an archive");
    ExtractionJob text = Run(dir / "text.cbz", "text.cbz");
    EXPECT_EQ(text.Status, JobStatus::Damaged);
    EXPECT_EQ(text.Notes, (std::vector<std::string>{"not a readable ZIP archive (Not a zip archive)"}));

    // A ZIP's first bytes and then none of its header: damaged, not a list
    // of entries that is encrypted (the garbage after them may read as the
    // header's encryption flags).
    test::WriteFile(dir / "start.cbz", "PK\x03\x04 this is no ZIP archive past its first bytes");
    ExtractionJob start = Run(dir / "start.cbz", "start.cbz");
    EXPECT_EQ(start.Status, JobStatus::Damaged) << testing::PrintToString(start.Notes);
    EXPECT_FALSE(start.PasswordRequested);
}

// A reader that expects the end record to be the very last thing in the file would reject this
// package. The job must be Ok without a note, and deliver the whole of ppt/media.
TEST_F(ArchiveRouteTest, BytesAfterTheEndRecordLoseNoPicture) {
    // A real presentation with one byte after its end record.
    const std::string path = kData + "wild/bug62513.pptx";
    EngineOptions options = Options();
    options.ReadEmbedded = false;  // its embedded documents are not what is shown here
    ExtractionJob job = Run(path, "p", 0, options);
    EXPECT_EQ(job.Status, JobStatus::Ok);
    EXPECT_EQ(job.Notes, std::vector<std::string>{});
    const std::map<std::string, std::string> entries = EntriesOf(path);
    std::size_t media = 0;
    // The comparison adds 1 for a name that begins with "ppt/media/" and 0 otherwise.
    for (const auto& [name, bytes] : entries) media += name.rfind("ppt/media/", 0) == 0;
    // Pins the fixture itself, so that the comparison of the two counts below cannot pass with
    // both at zero.
    EXPECT_EQ(media, 11u);
    std::size_t own = 0;
    for (const WrittenPicture& picture : job.Pictures) {
        // Pictures from other places in the package are passed over; they do not belong to the
        // count being compared.
        if (picture.Source.Entry.rfind("ppt/media/", 0) != 0) continue;
        ++own;
        EXPECT_EQ(test::ReadFile(picture.Path), entries.at(picture.Source.Entry)) << picture.Source.Entry;
    }
    EXPECT_EQ(own, media);
}

// A real comic whose Mac archiver added an AppleDouble file beside each
// page: the pages only.
TEST_F(ArchiveRouteTest, AMacArchiversAppleDoubleFilesAreNoPages) {
    const std::string path = kData + "wild/macos_resource_fork.cbz";
    ExtractionJob job = Run(path, "book");
    EXPECT_EQ(job.Status, JobStatus::Ok);
    std::vector<std::string> entries;
    for (const WrittenPicture& picture : job.Pictures) entries.push_back(picture.Source.Entry);
    // The exact list is compared, order included, so an extra AppleDouble entry would show up
    // here.
    EXPECT_EQ(entries, (std::vector<std::string>{"CaptainScience#1_01.jpg", "CaptainScience#1_02.jpg"}));
}

// A real Keynote presentation: of its Data/ pictures, the thumbnails of its
// 3 slides (st0-108.jpg ...) and of its 14 master slides (mt-<UUID>-111.jpg
// ...) are left out, and so are the three renderings at its root
// (preview.jpg, preview-web.jpg, preview-micro.jpg). Its two -small- copies
// have no full picture in the package: they are the only copies, and taken.
TEST_F(ArchiveRouteTest, AKeynotePresentationGivesItsPicturesWithoutItsPreviews) {
    const std::string path = kData + "wild/testKeynote2013.key";
    ExtractionJob job = Run(path, "deck");
    EXPECT_EQ(job.Status, JobStatus::Ok) << job.ResultMessage;
    const std::map<std::string, std::string> stored = EntriesOf(path);
    // Fatal, because the lookups below use at(), which would throw if the reference were
    // incomplete.
    ASSERT_EQ(stored.size(), 62u) << "libarchive reads the whole package";
    std::vector<std::string> entries;
    for (const WrittenPicture& picture : job.Pictures) {
        entries.push_back(picture.Source.Entry);
        EXPECT_EQ(test::ReadFile(picture.Path), stored.at(picture.Source.Entry)) << picture.Source.Entry;
    }
    // Source.Entry keeps the path inside the package, while the written file below has the bare
    // name.
    EXPECT_EQ(entries, (std::vector<std::string>{"Data/girl_and_snowcone-small-107.jpg", "Data/happy_girls-small-105.jpg"}));
    EXPECT_EQ(test::ListFolder(dir / "out/deck"),
              (std::vector<std::string>{"girl_and_snowcone-small-107.jpg", "happy_girls-small-105.jpg"}));
}

TEST_F(ArchiveRouteTest, ANoteNamesAnEntryOfControlCharactersAsItCanBeShown) {
    // The first name is an escape sequence that tells a terminal to erase the current line, so a
    // note that repeated it raw would wipe itself out when printed.
    WriteTar(dir / "whole.cbt", {{"\x1B[2K", "text"}, {"b.png", "b"}});
    const std::string whole = test::ReadFile(dir / "whole.cbt");
    // The first entry takes 512 bytes of header and its four bytes of text padded to 512, so the
    // second header begins at 1024. The cut falls 100 bytes into it.
    test::WriteFile(dir / "odd.cbt", whole.substr(0, 1024 + 100));  // inside the second header
    ExtractionJob job = Run(dir / "odd.cbt", "odd.cbt");
    // Damaged and not Partial: the entry that was read whole is no picture, and b.png was not
    // reached.
    EXPECT_EQ(job.Status, JobStatus::Damaged);
    ASSERT_FALSE(job.Notes.empty());
    // The escape byte 0x1B appears as octal \033 in shell quoting, so the name can be read and
    // even pasted into a shell.
    EXPECT_NE(job.Notes.back().find("cannot be read after ''$'\\033''[2K' ("), std::string::npos) << job.Notes.back();
}

}  // namespace
