/*
 * Runs whole extraction jobs on ZIP-based documents and compares the output folder and the job's
 * result fields with what is expected. The fixture writes the documents into one temporary folder
 * and gives the engine a second one to work in. Run fills in a job, and the engine records the
 * outcome in that same job, which the test then reads. Notices take another way, through a
 * callback into a list that all runs of one test share. Pictures land either as "<base
 * name>-<picture>" in the output folder or under their bare names in a folder per document.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ExtractionEngine.h"
#include "TestSupport.h"

using namespace glimmer;
using test::ZipEntry;

namespace {

class ContainerRouteTest : public testing::Test {
protected:
    // The job is returned by value because ProcessJob writes the count, message, notes and final
    // paths into it.
    ExtractionJob Run(const std::string& document, const std::string& output, const std::string& baseName,
                      int folderPerDocument) {
        ExtractionJob job;
        job.DocumentPath = document;
        job.OutputFolder = output;
        job.BaseName = baseName;
        job.FolderPerDocument = folderPerDocument;
        engine.ProcessJob(job);
        return job;
    }
    std::string Docx(const std::vector<ZipEntry>& entries, const std::string& name = "report.docx") {
        std::string path = dir / name;
        test::WriteZip(path, entries);
        return path;
    }

    test::TempDir dir;
    test::TempDir work;
    std::vector<std::string> notices;
    // This member has to stay last: its initializer reads `work`, and its callback appends to
    // `notices`. Members are built in order of declaration and destroyed in reverse, so both
    // outlive the engine.
    ExtractionEngine engine{EngineOptions{work.str(), "", 0, nullptr,
                                          [this](const ExtractionJob&, const std::string& m) { notices.push_back(m); }}};
};

TEST_F(ContainerRouteTest, PrefixedNamesOrAFolderPerDocument) {
    std::string doc = Docx({{"word/document.xml", "<w/>"},
                            {"word/media/image1.png", test::PictureBytes("1")},
                            {"word/media/image2.jpeg", test::PictureBytes("2"), true}});
    ExtractionJob flat = Run(doc, dir / "out/", "report", 0);
    EXPECT_EQ(flat.ImageCount, 2);
    EXPECT_EQ(flat.ResultMessage, "2 images extracted!");
    EXPECT_FALSE(flat.HasError);
    EXPECT_EQ(flat.OutputFolder, dir / "out") << "one trailing slash is dropped and kept dropped";
    EXPECT_EQ(test::ListFolder(dir / "out"), (std::vector<std::string>{"report-image1.png", "report-image2.jpeg"}));
    EXPECT_EQ(test::ReadFile(dir / "out/report-image1.png"), test::PictureBytes("1"));
    // The paths are listed in archive order and are built on the folder without its trailing
    // slash.
    EXPECT_EQ(flat.WrittenFiles, (std::vector<std::string>{dir / "out/report-image1.png", dir / "out/report-image2.jpeg"}));

    // For the folder the suffix of the base name is cut, "report.docx" to "report", and the
    // pictures inside need no prefix.
    ExtractionJob nested = Run(doc, dir / "nest", "report.docx", 1);
    EXPECT_EQ(nested.ImageCount, 2);
    EXPECT_EQ(test::ListFolder(dir / "nest/report"), (std::vector<std::string>{"image1.png", "image2.jpeg"}));
    EXPECT_EQ(test::ReadFile(dir / "nest/report/image2.jpeg"), test::PictureBytes("2"));
}

TEST_F(ContainerRouteTest, ChoosesPicturesBySuffixOutsidePreviewFolders) {
    std::vector<ZipEntry> entries;
    // The flag says whether the entry is to be extracted. Letter case of the suffix does not
    // matter, and only the folder marks a preview: docProps/thumbnail.jpeg is taken in spite of
    // its name, Previews is left out and Preview is not.
    std::vector<std::pair<std::string, bool>> table = {
        {"media/IMAGE1.PNG", true},        {"media/a.jpg", true},          {"media/b.jpeg", true},
        {"media/c.gif", true},             {"media/d.tif", true},          {"media/e.tiff", true},
        {"media/f.wmf", true},             {"media/g.emf", true},          {"media/h.svg", true},
        {"media/i.bmp", true},             {"media/j.jpe", false},         {"media/k.emz", false},
        {"media/l.wmz", false},            {"media/m.svgz", false},        {"media/n.webp", false},
        {"docProps/thumbnail.jpeg", true}, {"Thumbnails/thumbnail.png", false},
        {"QuickLook/Thumbnail.jpg", false}, {"Previews/p.png", false},     {"Preview/q.png", true},
        {"my_thumbs/r.png", false},        {"content.xml", false}};
    for (const auto& [name, chosen] : table) entries.push_back({name, name});
    ExtractionJob job = Run(Docx(entries), dir / "out", "d", 1);
    std::vector<std::string> expected;
    for (const auto& [name, chosen] : table)
        if (chosen) expected.push_back(name.substr(name.rfind('/') + 1));
    // Sorting by bytes puts IMAGE1.PNG before a.jpg. The twelve chosen names differ from each
    // other, so no counter can enter the listing.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::ListFolder(dir / "out/d"), expected);
    EXPECT_EQ(job.ImageCount, static_cast<std::int64_t>(expected.size()));
}

TEST_F(ContainerRouteTest, SameBareNamesAllSurviveWithACounter) {
    // The counter goes before the suffix and starts at 2: ch2 gets 001-2.jpg and ch3 gets
    // 001-3.jpg. The picture in ch4 is really called 001-2.jpg, finds that name taken and becomes
    // 001-2-2.jpg.
    std::string doc = Docx({{"ch1/001.jpg", "one"}, {"ch2/001.jpg", "two"}, {"ch3/001.jpg", "three"},
                            {"ch4/001-2.jpg", "four"}},
                           "scan.cbz");
    ExtractionJob job = Run(doc, dir / "out", "scan.cbz", 0);
    EXPECT_EQ(job.ImageCount, 4);
    EXPECT_EQ(test::ReadFile(dir / "out/scan.cbz-001.jpg"), "one");
    EXPECT_EQ(test::ReadFile(dir / "out/scan.cbz-001-2.jpg"), "two");
    EXPECT_EQ(test::ReadFile(dir / "out/scan.cbz-001-3.jpg"), "three");
    EXPECT_EQ(test::ReadFile(dir / "out/scan.cbz-001-2-2.jpg"), "four")
        << "a name the job took already gets a counter of its own";
}

TEST_F(ContainerRouteTest, NeverTouchesUnrelatedFilesAndARerunGivesTheSameNames) {
    std::string doc = Docx({{"word/media/image1.png", "new"}});
    test::WriteFile(dir / "out/image1.png", "the user's own picture");
    ExtractionJob first = Run(doc, dir / "out", "report", 0);
    // A counter is only for names taken within the same job. The report-image1.png of the first
    // run does not count as taken, or each rerun would add another copy.
    ExtractionJob second = Run(doc, dir / "out", "report", 0);
    EXPECT_EQ(second.ImageCount, 1);
    EXPECT_EQ(test::ReadFile(dir / "out/image1.png"), "the user's own picture");
    EXPECT_EQ(test::ListFolder(dir / "out"), (std::vector<std::string>{"image1.png", "report-image1.png"}));
}

TEST_F(ContainerRouteTest, EncryptedPicturesAreSkippedWithOneNotice) {
    std::string doc = Docx({{"media/a.png", "a", false, true}, {"media/b.png", "b", false, true},
                            {"media/open.png", "open"}});
    ExtractionJob job = Run(doc, dir / "out", "locked", 0);
    // Only pictures written are counted, and the two locked ones share a single notice.
    EXPECT_EQ(job.ImageCount, 1);
    EXPECT_EQ(job.ResultMessage, "1 image extracted!");
    EXPECT_TRUE(job.PasswordRequested);
    EXPECT_EQ(notices, (std::vector<std::string>{"Password protected documents are not yet supported..."}));
    EXPECT_EQ(test::ListFolder(dir / "out"), (std::vector<std::string>{"locked-open.png"}));
}

TEST_F(ContainerRouteTest, ExtractsMoreThanAThousandPages) {
    std::vector<ZipEntry> pages;
    // The page numbers make every bare name different, so 1500 files in the listing mean that no
    // page was lost or written over another.
    for (int i = 0; i < 1500; ++i) pages.push_back({"pages/p" + std::to_string(i) + ".jpg", std::to_string(i), true});
    ExtractionJob job = Run(Docx(pages, "big.cbz"), dir / "out", "big.cbz", 1);
    EXPECT_EQ(job.ImageCount, 1500);
    EXPECT_EQ(test::ListFolder(dir / "out/big").size(), 1500u);
}

TEST_F(ContainerRouteTest, AFailedWriteEndsOnTheErrorPathWithoutPartialFiles) {
    std::string doc = Docx({{"m/a.png", "a"}, {"m/b.png", "b"}, {"m/c.png", "c"}});
    // A folder where the second picture's final name goes cannot be replaced.
    std::filesystem::create_directories(dir / "out/report-b.png/inside");
    // Pictures are written in archive order: a.png succeeds, b.png meets the folder, and the job
    // ends there, so c.png leaves no file. The report-b.png in the listing below is that folder.
    ExtractionJob job = Run(doc, dir / "out", "report", 0);
    EXPECT_TRUE(job.HasError);
    EXPECT_EQ(job.ResultMessage, "A program error occurred...");
    EXPECT_EQ(job.ImageCount, 1) << "what was written before the failure is counted";
    EXPECT_FALSE(job.ErrorDetail.empty());
    EXPECT_EQ(test::ListFolder(dir / "out"), (std::vector<std::string>{"report-a.png", "report-b.png"}))
        << "no temporary file is left behind";
}

TEST_F(ContainerRouteTest, OutputFolderThatCannotBeCreatedIsAnError) {
    test::WriteFile(dir / "blocker", "a file where the folder should be");
    // The job needs a folder "r" below "blocker", and nothing can be created below a regular file.
    ExtractionJob job = Run(Docx({{"m/a.png", "a"}}), dir / "blocker", "r", 1);
    EXPECT_TRUE(job.HasError);
    EXPECT_EQ(job.ResultMessage, "A program error occurred...");
}

TEST_F(ContainerRouteTest, DocumentsWithoutPicturesOrThatAreNoArchives) {
    test::WriteFile(dir / "notes.docx", "plain text, not a zip");
    std::vector<std::string> documents = {dir / "notes.docx", dir / "missing.docx",
                                          Docx({{"word/document.xml", "<w/>"}}, "empty.docx")};
    // All three documents share one output folder, so the check after the loop holds for each of
    // them.
    for (const std::string& doc : documents) {
        ExtractionJob job = Run(doc, dir / "out", "x", 0);
        EXPECT_EQ(job.ResultMessage, "No images to extract...") << doc;
        EXPECT_EQ(job.ImageCount, 0);
        EXPECT_FALSE(job.HasError);
        // Only a file that is there but no archive is worth a word to the user.
        std::vector<std::string> notes;
        if (doc == dir / "notes.docx") notes = {"not a readable ZIP archive (Not a zip archive)"};
        EXPECT_EQ(job.Notes, notes) << doc;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out")) << "nothing to write, no folder made";
}

TEST_F(ContainerRouteTest, ABaseNameWithoutBaseSavesIntoTheOutputFolder) {
    ExtractionJob job = Run(Docx({{"m/a.png", "a"}}), dir / "out", ".notes", 1);
    EXPECT_EQ(job.ImageCount, 1);
    EXPECT_EQ(test::ListFolder(dir / "out"), (std::vector<std::string>{"a.png"}));
}

}  // namespace
