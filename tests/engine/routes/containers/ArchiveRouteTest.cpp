// Comic books in RAR, 7z and tar, books whose suffix lies about what they
// are, and the Office Open XML kinds that take the container route: the
// pictures written are compared byte for byte with the source pictures.
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <atomic>
#include <map>

#include "EngineRun.h"
#include "EngineTestOptions.h"
#include "ExtractionEngine.h"
#include "FileSignature.h"
#include "TestSupport.h"

using namespace glimmer;

namespace {

const std::string kData = GLIMMERDOC_TEST_DATA "/archive/";

std::string Picture(const std::string& name) { return test::ReadFile(kData + "pictures/" + name); }

// Writes a ustar archive of regular files, in this order, with libarchive.
void WriteTar(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files) {
    archive* out = archive_write_new();
    archive_write_set_format_ustar(out);
    ASSERT_EQ(archive_write_open_filename(out, path.c_str()), ARCHIVE_OK);
    for (const auto& [name, content] : files) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
        archive_write_header(out, entry);
        archive_write_data(out, content.data(), content.size());
        archive_entry_free(entry);
    }
    archive_write_close(out);
    archive_write_free(out);
}

class ArchiveRouteTest : public testing::Test {
protected:
    ExtractionJob Run(const std::string& document, const std::string& baseName, int folderPerDocument = 1,
                      EngineOptions options = {}) {
        if (options.WorkFolder.empty()) options = Options();
        return test::RunDocument(ExtractionEngine(options), document, dir / "out", baseName,
                                 folderPerDocument);
    }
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
    std::vector<std::string> notices;
};

TEST_F(ArchiveRouteTest, BooksAndPackagesGiveExactlyTheirPictures) {
    struct Case {
        std::string fixture;
        std::map<std::string, std::string> written;  // name -> source picture
        std::vector<std::string> notes;
    };
    const std::map<std::string, std::string> pages = {{"001.jpg", "001.jpg"}, {"002.png", "002.png"}};
    const std::vector<Case> cases = {
        {"pages.cb7", pages, {}},
        {"pages.cbt", pages, {}},
        {"pages-rar4.cbr", pages, {}},
        {"pages-rar5.cbr", pages, {}},
        {"zip-inside.cbr", pages, {"the document is a ZIP archive; read as one"}},
        {"sevenzip-inside.cbz", pages, {"the document is a RAR, 7z or tar archive; read as one"}},
        {"sketch.vsdx", {{"image1.png", "002.png"}}, {}},
        {"book.xlsb", {{"image1.jpg", "001.jpg"}}, {}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "out");
        ExtractionJob job = Run(kData + c.fixture, c.fixture);
        EXPECT_EQ(job.Status, JobStatus::Ok) << c.fixture << ": " << (job.Notes.empty() ? "" : job.Notes[0]);
        EXPECT_EQ(job.Notes, c.notes) << c.fixture;
        const std::string folder = dir / ("out/" + c.fixture.substr(0, c.fixture.rfind('.')));
        std::vector<std::string> names;
        for (const auto& [name, source] : c.written) names.push_back(name);
        EXPECT_EQ(test::ListFolder(folder, true), names) << c.fixture << ": the thumbnail and the text are left out";
        for (const auto& [name, source] : c.written)
            EXPECT_EQ(test::ReadFile(folder + "/" + name), Picture(source)) << c.fixture << ": " << name;
        ASSERT_EQ(job.Pictures.size(), c.written.size()) << c.fixture;
        EXPECT_EQ(job.Pictures[0].MediaType.substr(0, 6), "image/") << c.fixture;
    }
}

TEST_F(ArchiveRouteTest, TheSuffixDoesNotDecideTheFormat) {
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

TEST_F(ArchiveRouteTest, SameBareNamesGetTheCountersOfTheJob) {
    const std::string book = dir / "scan.cbt";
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

TEST_F(ArchiveRouteTest, EncryptedEntriesAreLeftOutWithOneNotice) {
    ExtractionJob job = Run(kData + "locked-entries.cb7", "locked-entries.cb7");
    EXPECT_EQ(job.Status, JobStatus::Partial);
    EXPECT_TRUE(job.PasswordRequested);
    EXPECT_EQ(notices, (std::vector<std::string>{"Password protected documents are not yet supported..."}));
    EXPECT_EQ(job.Notes, (std::vector<std::string>{"pages/extra/002.png: encrypted; left out"}));
    EXPECT_EQ(test::ListFolder(dir / "out/locked-entries"), (std::vector<std::string>{"001.jpg"}));
    EXPECT_EQ(test::ReadFile(dir / "out/locked-entries/001.jpg"), Picture("001.jpg"));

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
    const std::size_t at = book.find(Picture("001.jpg").substr(0, 64));
    ASSERT_NE(at, std::string::npos);
    book[at + 100] = static_cast<char>(book[at + 100] ^ 0x55);
    test::WriteFile(dir / "bad-crc.cb7", book);
    test::WriteFile(dir / "text.cbr", "plain text, not an archive");

    struct Case {
        std::string document;
        JobStatus status;
        std::vector<std::string> written;
        std::vector<std::string> noteStarts;
    };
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
        ExtractionJob job = Run(c.document, "book.cbt");
        EXPECT_EQ(JobStatusName(job.Status), JobStatusName(c.status)) << c.document;
        EXPECT_FALSE(job.HasError) << c.document;
        EXPECT_EQ(test::ListFolder(dir / "out/book"), c.written) << c.document << ": nothing half-written";
        for (const std::string& name : c.written)
            EXPECT_EQ(test::ReadFile(dir / "out/book/" + name), Picture(name)) << c.document;
        ASSERT_EQ(job.Notes.size(), c.noteStarts.size()) << c.document << ": " << testing::PrintToString(job.Notes);
        for (std::size_t i = 0; i < c.noteStarts.size(); ++i)
            EXPECT_EQ(job.Notes[i].rfind(c.noteStarts[i], 0), 0u) << c.document << ": " << job.Notes[i];
    }
}

TEST_F(ArchiveRouteTest, TheOutputLimitAndTheStopEndTheBook) {
    const std::string book = dir / "big.cbt";
    WriteTar(book, {{"a.png", std::string(600, 'a')}, {"b.png", std::string(600, 'b')}, {"c.png", "c"}});
    EngineOptions limited = Options();
    limited.MaxOutputBytes = 1000;
    ExtractionJob job = Run(book, "r", 0, limited);
    EXPECT_EQ(job.Status, JobStatus::Partial);
    EXPECT_EQ(test::ListFolder(dir / "out"), std::vector<std::string>{"r-a.png"}) << "b is removed, c not begun";
    ASSERT_EQ(job.Notes.size(), 1u);
    EXPECT_NE(job.Notes[0].find("output limit of 1000 bytes"), std::string::npos) << job.Notes[0];

    std::filesystem::remove_all(dir / "out");
    const std::atomic<bool> stop{true};
    EngineOptions stopping = Options();
    stopping.StopRequested = &stop;
    ExtractionJob stopped = Run(book, "r", 0, stopping);
    EXPECT_EQ(stopped.Status, JobStatus::Stopped);
    EXPECT_EQ(stopped.ImageCount, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "out/r-a.png"));
}

}  // namespace
