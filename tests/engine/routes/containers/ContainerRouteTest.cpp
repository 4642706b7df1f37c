/*
 * Runs the extraction engine over small ZIP packages built on the spot and compares the returned
 * job record with the files found on disk. Most tests follow one path: an archive is written into
 * a temporary folder, the fixture's engine processes it, and then status, counts, notes and the
 * folder listing are checked. The fixture's temporary folder holds both input and output, so
 * several tests can also show that unrelated files stayed as they were. Two helpers patch the
 * bytes of a finished archive to make inputs that an ordinary ZIP writer would not produce. The
 * input-switching test works on a job context directly, without the engine.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

#include "EngineRun.h"
#include "ExtractionEngine.h"
#include "EngineTestOptions.h"
#include "JobContext.h"
#include "PicturePlacement.h"
#include "TestSupport.h"

using namespace glimmer;
using test::ZipEntry;

namespace {

// The order of the members matters: the engine's initializer reads the path of the work folder and
// captures this to reach the notices, so it is declared last, built after them and destroyed
// before them.
class ContainerRouteTest : public testing::Test {
protected:
    // The last argument chooses the layout. With 0 the pictures lie side by side and carry the
    // base name as a prefix, as in report-image1.png; with 1 they keep their own names inside a
    // folder named after the document.
    ExtractionJob Run(const std::string& document, const std::string& output, const std::string& baseName,
                      int folderPerDocument) {
        return test::RunDocument(engine, document, output, baseName, folderPerDocument);
    }
    // The name's suffix is part of the input, since the engine treats a .docx, a .cbz and a .bak
    // differently. A test that needs two packages at once gives them different names.
    std::string Docx(const std::vector<ZipEntry>& entries, const std::string& name = "report.docx") {
        std::string path = dir / name;
        test::WriteZip(path, entries);
        return path;
    }

    test::TempDir dir;
    test::TempDir work;
    // Filled by the engine's callback and not cleared between runs, so a test that runs twice must
    // compare it before the second run.
    std::vector<std::string> notices;
    ExtractionEngine engine{test::TestOptions(work.str(), "", nullptr,
                                              [this](const ExtractionJob&, const std::string& m) { notices.push_back(m); })};
};

// A route reads a converter's package or an embedded part for a while; the
// document and its origin are back after it, also when the reading throws
// (a destination that cannot be made) and when readings nest.
TEST(JobContextTest, ReadingInsteadRestoresTheInputHoweverItEnds) {
    ExtractionJob job;
    job.DocumentPath = "/docs/report.docx";
    const EngineOptions options = test::TestOptions("/work", "");
    RunOutput run(std::vector<ExtractionJob>{job}, options.Origins);
    JobContext context(job, options, run);
    using Origin = JobContext::Origin;
    EXPECT_EQ(context.InputOrigin(), Origin::Document);
    {
        // The returned object holds the switch and its destructor undoes it. It needs a named
        // variable: a discarded result would restore the document at the end of this statement.
        const auto part = context.ReadInstead("/work/embedded-1.bin", Origin::Embedded);
        try {
            const auto converted = context.ReadInstead("/work/embedded-1-converted.docx", Origin::Converted);
            EXPECT_EQ(context.InputPath(), "/work/embedded-1-converted.docx");
            EXPECT_EQ(context.InputOrigin(), Origin::Converted);
            // Unwinding destroys the inner object before the handler is entered, so the checks
            // after the handler see the embedded part again and not yet the document.
            throw std::runtime_error("the destination cannot be made");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(context.InputPath(), "/work/embedded-1.bin");
        EXPECT_EQ(context.InputOrigin(), Origin::Embedded);
    }
    EXPECT_EQ(context.InputPath(), "/docs/report.docx");
    EXPECT_EQ(context.InputOrigin(), Origin::Document);
}

TEST_F(ContainerRouteTest, PrefixedNamesOrAFolderPerDocument) {
    // The third field of an entry stores its data without compression, so this package covers both
    // a deflated and a stored picture.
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
    EXPECT_EQ(flat.WrittenFiles, (std::vector<std::string>{dir / "out/report-image1.png", dir / "out/report-image2.jpeg"}));

    // The base name loses its suffix when it becomes a folder, so report.docx gives nest/report.
    // As a prefix it would be kept whole, as in scan.cbz-001.jpg.
    ExtractionJob nested = Run(doc, dir / "nest", "report.docx", 1);
    EXPECT_EQ(nested.ImageCount, 2);
    EXPECT_EQ(test::ListFolder(dir / "nest/report"), (std::vector<std::string>{"image1.png", "image2.jpeg"}));
    EXPECT_EQ(test::ReadFile(dir / "nest/report/image2.jpeg"), test::PictureBytes("2"));
}

TEST_F(ContainerRouteTest, ChoosesPicturesBySuffixOutsidePreviewFolders) {
    std::vector<ZipEntry> entries;
    // The flag says whether the entry is expected as a picture. The pairs sit close to the borders
    // of the rule: Previews/ is left out but Preview/ is not, .jpe is refused while .jpeg is
    // taken, and upper-case suffixes count like lower-case ones.
    std::vector<std::pair<std::string, bool>> table = {
        {"media/IMAGE1.PNG", true},        {"media/a.jpg", true},          {"media/b.jpeg", true},
        {"media/c.gif", true},             {"media/d.tif", true},          {"media/e.tiff", true},
        {"media/f.wmf", true},             {"media/g.emf", true},          {"media/h.svg", true},
        {"media/i.bmp", true},             {"media/j.jpe", false},         {"media/k.emz", false},
        {"media/l.wmz", false},            {"media/m.svgz", false},        {"media/n.webp", true},
        {"docProps/thumbnail.jpeg", false}, {"Thumbnails/thumbnail.png", false},
        {"QuickLook/Thumbnail.jpg", false}, {"Previews/p.png", false},     {"Preview/q.png", true},
        {"my_thumbs/r.png", false},        {"content.xml", false},         {"media/s.pct", true},
        // The package's preview of its first page, Office's and XPS's; a
        // picture of that name elsewhere is a picture.
        {"Documents/1/Metadata/Page1_Thumbnail.JPG", false}, {"Metadata/Job_thumbnail.png", false},
        {"Metadata/photo.png", true},      {"media/thumbnail.png", true},
        // A Mac archiver's AppleDouble files beside the pages.
        {"__MACOSX/media/._t.jpg", false}, {"media/._u.jpg", false},      {"__MACOSX/v.jpg", false},
        // The pictures of recent comics and e-books.
        {"media/w.AVIF", true},            {"media/x.jxl", true},          {"media/y.heic", true},
        {"media/z.heif", true}};
    // The entry's own name serves as its content, because the choice rests on names; even a text
    // that is no real image is written out.
    for (const auto& [name, chosen] : table) entries.push_back({name, name});
    ExtractionJob job = Run(Docx(entries), dir / "out", "d", 1);
    std::vector<std::string> expected;
    // The output has bare file names, so the expected names are cut after the last slash. The
    // chosen rows must keep distinct bare names: two alike would get a counter and no longer match
    // this list.
    for (const auto& [name, chosen] : table)
        if (chosen) expected.push_back(name.substr(name.rfind('/') + 1));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::ListFolder(dir / "out/d"), expected);
    EXPECT_EQ(job.ImageCount, static_cast<std::int64_t>(expected.size()));
}

// An iWork package (Pages, Numbers, Keynote) keeps renderings of itself
// beside its pictures; another package's pictures of the same names are
// pictures.
TEST_F(ContainerRouteTest, AnIWorkPackagesOwnPreviewsAreLeftOut) {
    // The flag holds for an iWork package; in the comparison package every row is expected. For
    // photo-small-13.jpg, taking away "-small" and the number leaves photo, which photo-12.jpg
    // supplies, so the small one is dropped. lone-small-5.jpg has no such partner and stays.
    const std::vector<std::pair<std::string, bool>> table = {
        // Renderings of the document at the root; a picture of that name in
        // a folder is a picture.
        {"preview.jpg", false}, {"preview-web.jpg", false}, {"Preview-Micro.JPG", false},
        {"previewed.jpg", true}, {"Data/preview.jpg", true},
        // A downsampled copy beside its full picture; one without it is the
        // only copy, as is a full picture whose own name has "-small".
        {"Data/photo-12.jpg", true}, {"Data/photo-small-13.jpg", false},
        {"Data/cake-small-20.png", true}, {"Data/cake-small-small-21.png", false},
        {"Data/lone-small-5.jpg", true}, {"Data/-small-6.jpg", true},
        // Thumbnails of slides and of master slides; names near them are not.
        {"Data/st0-108.jpg", false}, {"Data/st12-9.jpg", false},
        {"Data/mt-24A5AB29-E1BA-43E9-8F5B-E6345AFB6C28-116.jpg", false},
        {"Data/st-4.jpg", true}, {"Data/stage-4.jpg", true}, {"Data/st0.jpg", true},
        {"Data/mt-24A5AB29-116.jpg", true}, {"Other/st0-108.jpg", true}};
    struct Package {
        const char* name;
        const char* marker;  // what makes it an iWork package, or none
    };
    // Three iWork packages with different markers face one comic archive with the same pictures,
    // which shows that the names alone do not cause an entry to be left out.
    for (const Package& package : {Package{"a.key", "Index/Document.iwa"}, Package{"b.pages", "Index.zip"},
                                   Package{"c.numbers", "Index/Tables/Tile.iwa"}, Package{"d.cbz", "index.xml"}}) {
        const bool iWork = std::string(package.name) != "d.cbz";
        std::vector<ZipEntry> entries{{package.marker, "x"}};
        for (const auto& [name, chosen] : table) entries.push_back({name, name});
        ExtractionJob job = Run(Docx(entries, package.name), dir / ("out-" + std::string(package.name)), "p", 0);
        std::vector<std::string> expected, written;
        for (const auto& [name, chosen] : table)
            if (chosen || !iWork) expected.push_back(name);
        // Full entry names are compared instead of files on disk, because some rows share a bare
        // name, such as Data/st0-108.jpg and Other/st0-108.jpg, and would get counters. Neither
        // list is sorted, so the pictures must also be reported in the order of the archive.
        for (const WrittenPicture& picture : job.Pictures) written.push_back(picture.Source.Entry);
        EXPECT_EQ(written, expected) << package.name;
        EXPECT_EQ(job.Status, JobStatus::Ok) << package.name;
    }
}

TEST_F(ContainerRouteTest, SameBareNamesAllSurviveWithACounter) {
    // The last entry bears the name that the second one receives through its counter. In archive
    // order the names become 001, 001-2 and 001-3; then 001-2 is already taken, so the fourth
    // turns into 001-2-2.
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
    // The second run meets its own earlier output. The listing below has one report-image1.png, so
    // a rerun does not count up to a new name.
    ExtractionJob second = Run(doc, dir / "out", "report", 0);
    EXPECT_EQ(second.ImageCount, 1);
    EXPECT_EQ(test::ReadFile(dir / "out/image1.png"), "the user's own picture");
    EXPECT_EQ(test::ListFolder(dir / "out"), (std::vector<std::string>{"image1.png", "report-image1.png"}));
}

TEST_F(ContainerRouteTest, EncryptedPicturesAreSkippedWithOneNotice) {
    // The fourth field marks an entry as encrypted. Two such entries must give one notice to the
    // user but a note apiece in the job.
    std::string doc = Docx({{"media/a.png", "a", false, true}, {"media/b.png", "b", false, true},
                            {"media/open.png", "open"}});
    ExtractionJob job = Run(doc, dir / "out", "locked", 0);
    EXPECT_EQ(job.ImageCount, 1);
    EXPECT_EQ(job.ResultMessage, "1 image extracted!");
    EXPECT_EQ(job.Status, JobStatus::Partial);
    EXPECT_TRUE(job.PasswordRequested);
    EXPECT_EQ(notices, (std::vector<std::string>{"Password protected documents are not yet supported..."}));
    EXPECT_EQ(job.Notes, (std::vector<std::string>{"media/a.png: encrypted; left out", "media/b.png: encrypted; left out"}));
    EXPECT_EQ(test::ListFolder(dir / "out"), (std::vector<std::string>{"locked-open.png"}));

    // The status depends on what remains: one readable picture beside locked ones makes the job
    // Partial, none makes it Encrypted. Neither is an error.
    ExtractionJob allLocked = Run(Docx({{"media/a.png", "a", false, true}}, "all.docx"), dir / "out2", "all", 0);
    EXPECT_EQ(allLocked.Status, JobStatus::Encrypted);
    EXPECT_EQ(allLocked.ResultMessage, "No images to extract...");
    EXPECT_FALSE(allLocked.HasError);
}

TEST_F(ContainerRouteTest, ExtractsMoreThanAThousandPages) {
    std::vector<ZipEntry> pages;
    // The numbers keep the 1500 bare names distinct, so the file count can equal the page count
    // without counters.
    for (int i = 0; i < 1500; ++i) pages.push_back({"pages/p" + std::to_string(i) + ".jpg", std::to_string(i), true});
    ExtractionJob job = Run(Docx(pages, "big.cbz"), dir / "out", "big.cbz", 1);
    EXPECT_EQ(job.ImageCount, 1500);
    EXPECT_EQ(test::ListFolder(dir / "out/big").size(), 1500u);
}

// Flips one byte of a stored entry's data, so that its CRC no longer matches.
void DamageStoredContent(const std::string& archive, const std::string& content) {
    std::string bytes = test::ReadFile(archive);
    std::size_t at = bytes.find(content);
    ASSERT_NE(at, std::string::npos);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    test::WriteFile(archive, bytes);
}

TEST_F(ContainerRouteTest, ABadPictureIsLostAloneAndTheNextOneIsTried) {
    // The defaults describe a lost picture: two of three written and a Partial job. A case that
    // loses nothing overrides both.
    struct Case {
        const char* name;
        std::function<void(const std::string& doc)> spoil;
        std::vector<std::string> written;
        std::string noteStart;
        JobStatus status = JobStatus::Partial;
        int count = 2;
    };
    std::vector<Case> cases = {
        {"damaged data (CRC)", [](const std::string& doc) { DamageStoredContent(doc, "second picture"); },
         {"report-a.png", "report-c.png"}, "m/b.png: "},
        // The folder is kept and the picture takes the next free name.
        {"final name taken by a folder",
         [this](const std::string&) { std::filesystem::create_directories(dir / "out/report-b.png/inside"); },
         {"report-a.png", "report-b (2).png", "report-b.png", "report-c.png"}, dir / "out/report-b.png",
         JobStatus::Ok, 3},
    };
    for (const Case& c : cases) {
        // The order matters: the old output goes first so that a former case cannot show up in the
        // listing, then the archive is written, and then it is spoiled, because one case patches
        // the archive and the other creates a folder in the output.
        std::filesystem::remove_all(dir / "out");
        std::string doc = Docx({{"m/a.png", "first picture", true}, {"m/b.png", "second picture", true},
                                {"m/c.png", "third picture", true}});
        c.spoil(doc);
        ExtractionJob job = Run(doc, dir / "out", "report", 0);
        EXPECT_EQ(job.Status, c.status) << c.name;
        EXPECT_FALSE(job.HasError) << c.name;
        EXPECT_EQ(job.ImageCount, c.count) << c.name;
        EXPECT_EQ(job.ResultMessage, std::to_string(c.count) + " images extracted!") << c.name;
        EXPECT_EQ(test::ListFolder(dir / "out"), c.written) << c.name << ": no temporary file is left behind";
        // An assertion that stops the test, because the next lines index the first note.
        ASSERT_EQ(job.Notes.size(), 1u) << c.name;
        // A reverse search limited to position 0 succeeds only if the note begins with the text.
        EXPECT_EQ(job.Notes[0].rfind(c.noteStart, 0), 0u) << c.name << ": " << job.Notes[0];
        EXPECT_NE(job.Notes[0].find("m/b.png"), std::string::npos) << c.name << ": the note names the picture";
        EXPECT_EQ(test::ReadFile(dir / "out/report-c.png"), "third picture") << c.name;
    }
}

TEST_F(ContainerRouteTest, NamesTooLongForTheFileSystemAreShortened) {
    // 300 bytes exceed the usual limit of 255 for one file name, so the stem has to be cut even
    // without a prefix. Both entries have the same stem and must still end up apart after the cut.
    const std::string longStem(300, 'n');
    std::string doc = Docx({{"m/" + longStem + ".png", "one"}, {"n/" + longStem + ".png", "two"}});
    // A document name of 245 bytes, side by side: the prefix alone nearly fills a name.
    const std::string baseName = std::string(240, 'd') + ".docx";
    ExtractionJob job = Run(doc, dir / "out", baseName, 0);
    EXPECT_EQ(job.Status, JobStatus::Ok) << (job.Notes.empty() ? "" : job.Notes[0]);
    ASSERT_EQ(job.ImageCount, 2);
    std::vector<std::string> names = test::ListFolder(dir / "out");
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names) {
        EXPECT_LE(name.size(), 255u);
        EXPECT_EQ(name.substr(name.size() - 4), ".png") << "the suffix is kept";
        EXPECT_EQ(name.rfind(std::string(240, 'd'), 0), 0u);
    }
    EXPECT_EQ(test::ReadFile(job.WrittenFiles[1]), "two") << "the second gets the counter";
}

TEST_F(ContainerRouteTest, OutputFolderThatCannotBeCreatedIsAnError) {
    // A regular file stands where the output folder should be, so no folder can be made below it.
    // This is a failure of the run and sets HasError, unlike a document that cannot be read.
    test::WriteFile(dir / "blocker", "a file where the folder should be");
    ExtractionJob job = Run(Docx({{"m/a.png", "a"}}), dir / "blocker", "r", 1);
    EXPECT_TRUE(job.HasError);
    EXPECT_EQ(job.ResultMessage, "A program error occurred...");
}

TEST_F(ContainerRouteTest, DocumentsWithoutPicturesOrThatCannotBeRead) {
    test::WriteFile(dir / "notes.docx", "plain text, not a zip");
    test::WriteFile(dir / "old.doc.bak", "plain text, not a zip");
    std::filesystem::create_directories(dir / "folder.docx");
    struct Case {
        std::string document;
        JobStatus status;
        std::vector<std::string> notes;
    };
    // notes.docx and old.doc.bak hold the same text but end differently: the first has a known
    // suffix and fails as a ZIP, the second is refused by its kind. A package that reads well but
    // has no pictures gets no note.
    std::vector<Case> cases = {
        {dir / "notes.docx", JobStatus::Damaged, {"not a readable ZIP archive (Not a zip archive)"}},
        {dir / "missing.docx", JobStatus::Unreadable, {"cannot open the document: No such file or directory"}},
        {dir / "folder.docx", JobStatus::Unreadable, {"not a document file"}},
        {dir / "old.doc.bak", JobStatus::Unsupported, {"not a kind of document Glimmerdoc reads"}},
        {Docx({{"word/document.xml", "<w/>"}}, "empty.docx"), JobStatus::NoPictures, {}},
    };
    for (const Case& c : cases) {
        ExtractionJob job = Run(c.document, dir / "out", "x", 0);
        EXPECT_EQ(job.ResultMessage, "No images to extract...") << c.document;
        EXPECT_EQ(job.ImageCount, 0);
        EXPECT_FALSE(job.HasError);
        // The names are compared instead of the enum values, so a failure prints readable text.
        EXPECT_EQ(JobStatusName(job.Status), JobStatusName(c.status)) << c.document;
        EXPECT_EQ(job.Notes, c.notes) << c.document;
    }
    // Checked after the loop, so it covers the five cases together.
    EXPECT_FALSE(std::filesystem::exists(dir / "out")) << "nothing to write, no folder made";
}

// The kernel cuts a path at its first NUL: read by lines, find -print0's
// "story.epub\0" would name the document itself as the picture's target.
TEST_F(ContainerRouteTest, APathWithANulIsRefusedBeforeAnythingIsTouched) {
    using namespace std::string_literals;
    const std::string document = Docx({{"OEBPS/images/cover.jpg", "a cover"}}, "story.epub");
    const std::string before = test::ReadFile(document);

    // The string literals need the s suffix, as a plain literal would end at the NUL. The output
    // folder is the document's own: cut at the NUL, the prefixed target story.epub\0-cover.jpg
    // would become the path of story.epub and overwrite it.
    ExtractionJob cut = Run(document + "\0"s, dir.str(), "story.epub\0"s, 0);
    EXPECT_EQ(JobStatusName(cut.Status), "unreadable");
    EXPECT_FALSE(cut.HasError);
    EXPECT_EQ(cut.ResultMessage, "No images to extract...");
    EXPECT_EQ(cut.Notes, std::vector<std::string>{
                             "the document's path holds a NUL character, which no file name can hold; nothing was read"});

    // A NUL in the output path is an error of the run, while one in the document's path counts as
    // an unreadable document. Cut at the NUL this path would read as "out", and the listing at the
    // end shows that no such folder was made.
    ExtractionJob badOutput = Run(document, dir / "out\0/.."s, "story.epub", 1);
    EXPECT_EQ(JobStatusName(badOutput.Status), "failed");
    EXPECT_TRUE(badOutput.HasError);
    EXPECT_NE(badOutput.ErrorDetail.find("output folder's path holds a NUL"), std::string::npos) << badOutput.ErrorDetail;

    EXPECT_EQ(test::ReadFile(document), before);
    EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"story.epub"});
}

// An archive whose directory lists the one compressed entry `copies` times
// under other names: each copy inflates to the whole entry again.
void WriteAliasingArchive(const std::string& path, const std::string& content, int copies) {
    test::WriteZip(path, {{"word/media/image.png", content}});
    std::string bytes = test::ReadFile(path);
    // The casts to an unsigned byte keep values from 0x80 up from being sign-extended and spoiling
    // the higher bits. ZIP numbers are little-endian, so the second byte is the high one.
    auto le16 = [&](std::size_t at) { return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8; };
    auto le32 = [&](std::size_t at) { return static_cast<std::uint32_t>(le16(at)) | static_cast<std::uint32_t>(le16(at + 2)) << 16; };
    auto put16 = [](std::string& to, std::size_t at, unsigned v) { to[at] = char(v & 0xFF); to[at + 1] = char(v >> 8 & 0xFF); };
    auto put32 = [&](std::string& to, std::size_t at, std::uint32_t v) { put16(to, at, v & 0xFFFF); put16(to, at + 2, v >> 16); };
    // Searched from the back, because the end record comes last and its signature could also occur
    // by chance in the compressed data.
    const std::size_t end = bytes.rfind("PK\x05\x06");
    const std::size_t central = le32(end + 16);
    // The archive has one entry, so the bytes between the start of the directory and the end
    // record are exactly one record.
    const std::string record = bytes.substr(central, end - central);
    const std::size_t nameLength = le16(central + 28);
    std::string directory;
    for (int i = 0; i < copies; ++i) {
        const std::string name = "word/media/copy" + std::to_string(i) + ".png";
        // A central record has 46 fixed bytes, then the name, then the extra field and comment.
        // The original name is 20 bytes long, so the rest begins at 66. copy0.png gives 20 bytes
        // again but copy10.png gives 21, which is why the length at offset 28 is written anew.
        std::string copy = record.substr(0, 46) + name + record.substr(46 + nameLength);
        put16(copy, 28, static_cast<unsigned>(name.size()));
        directory += copy;
    }
    std::string tail = bytes.substr(end);
    // The end record states the number of entries twice, for this disk and in total, and then the
    // size of the directory. The three must agree with the new directory. Its start offset stays,
    // since nothing before it has moved.
    put16(tail, 8, static_cast<unsigned>(copies));
    put16(tail, 10, static_cast<unsigned>(copies));
    put32(tail, 12, static_cast<std::uint32_t>(directory.size()));
    test::WriteFile(path, bytes.substr(0, central) + directory + tail);
}

TEST_F(ContainerRouteTest, AnArchiveWhoseEntriesShareTheirDataIsRefusedBeforeWriting) {
    const std::string doc = dir / "bomb.docx";
    // 20 copies of 100000 bytes would unpack to 2000000 bytes from one small compressed entry.
    WriteAliasingArchive(doc, std::string(100000, 'z'), 20);
    ExtractionJob job = Run(doc, dir / "out", "bomb", 0);
    EXPECT_EQ(job.Status, JobStatus::Damaged);
    EXPECT_EQ(job.ImageCount, 0);
    ASSERT_EQ(job.Notes.size(), 1u);
    EXPECT_NE(job.Notes[0].find("overlap"), std::string::npos) << job.Notes[0];
    EXPECT_FALSE(std::filesystem::exists(dir / "out")) << "nothing was written";
}

TEST_F(ContainerRouteTest, TheOutputLimitEndsTheDocumentWithoutAPartialPicture) {
    // With a limit of 1000 the first picture leaves 400 bytes, so the second one, with 600, breaks
    // the limit. The third has a single byte and would fit, but the document has ended by then.
    const std::string doc = Docx({{"m/a.png", std::string(600, 'a')}, {"m/b.png", std::string(600, 'b')},
                                  {"m/c.png", "c"}});
    EngineOptions options = test::TestOptions(work.str(), "");
    options.MaxOutputBytes = 1000;
    // Uses an engine of its own, because the fixture's engine was built with its options before
    // the test could set a limit.
    const ExtractionJob job = test::RunDocument(ExtractionEngine(options), doc, dir / "out", "r");
    EXPECT_EQ(job.Status, JobStatus::Partial);
    EXPECT_EQ(job.ImageCount, 1);
    EXPECT_EQ(test::ListFolder(dir / "out"), std::vector<std::string>{"r-a.png"})
        << "b is removed, c is not begun";
    ASSERT_EQ(job.Notes.size(), 1u);
    EXPECT_NE(job.Notes[0].find("output limit of 1000 bytes"), std::string::npos) << job.Notes[0];

    options.MaxOutputBytes = 0;  // no limit
    // Starts from the finished job, results included. The count of 3 shows that processing sets
    // them anew: added to the earlier 1 it would be 4.
    ExtractionJob unbounded = job;
    ExtractionEngine(options).ProcessJob(unbounded);
    EXPECT_EQ(unbounded.Status, JobStatus::Ok);
    EXPECT_EQ(unbounded.ImageCount, 3);
}

// A name with no base gets a folder of its own below the output folder,
// never the output folder itself (where every such document's pictures would
// meet the user's files) nor its parent.
TEST_F(ContainerRouteTest, ABaseNameWithoutBaseGetsAFolderOfItsOwn) {
    for (const char* baseName : {".notes", "..", "."}) {
        ExtractionJob job = Run(Docx({{"m/a.png", "a"}}), dir / "out", baseName, 1);
        EXPECT_EQ(job.ImageCount, 1) << baseName;
    }
    // A leading dot is written as %2E, which makes an ordinary folder name. Three base names yield
    // two folders, because ".." and "." both end as %2E.
    EXPECT_EQ(test::ListFolder(dir / "out", true),
              (std::vector<std::string>{"%2E/a.png", "%2Enotes/a.png"}));
    // This is where the picture would land if ".." were used as a folder name below out.
    EXPECT_FALSE(std::filesystem::exists(dir / "a.png"));
}

}  // namespace
