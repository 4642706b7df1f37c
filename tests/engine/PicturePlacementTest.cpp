// How pictures reach the disk over a whole run: what is already in the
// destination (nothing, the same document's pictures, another document's, a
// user's own file, an input document) against what the run writes, with and
// without a folder per document; then links planted below the output folder,
// a listing, and two runs at once into one folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <unistd.h>
#include <sys/xattr.h>

#include "EngineTestOptions.h"
#include "ExtractionEngine.h"
#include "JobRunner.h"
#include "OriginAttribute.h"
#include "TestSupport.h"

using namespace glimmer;
namespace fs = std::filesystem;

namespace {

// The run's job list as both front ends build it (the builder names
// documents that would meet in one folder apart, reading origins as the run
// does).
JobList BuildRun(const std::vector<std::string>& documents, const std::string& output, int folderPerDocument,
                 const EngineOptions& options) {
    return BuildBatchJobList(documents, 1, output, folderPerDocument, options.Origins);
}

// A file system that keeps no user attributes (vfat, some shares).
class NoUserAttributes : public OriginAttributes {
public:
    bool Write(int, const std::string&) const override { return false; }
    OriginRead Read(int, const std::string&) const override { return {OriginRead::Kind::Unsupported, {}}; }
};

std::string Origin(const fs::path& file) {
    char buffer[4096];
    const ssize_t n = ::getxattr(file.c_str(), kOriginAttribute, buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

using test::FilesBelow;

struct Document {
    std::string path;  // below the test's folder
    std::vector<std::pair<std::string, std::string>> pictures;  // entry name, bytes
};

// Where a picture of the document with this base name lands, by the naming
// of the run.
std::string Named(bool folderPerDocument, const std::string& baseName, const std::string& ownName) {
    if (!folderPerDocument) return baseName + "-" + ownName;
    const std::size_t dot = baseName.rfind('.');
    return baseName.substr(0, dot) + "/" + ownName;
}

class Placement : public testing::Test {
public:
    fs::path In(const std::string& relative) const { return root.path() / relative; }
    std::string Out() const { return (root.path() / "out").string(); }

    void Make(const Document& document) {
        std::vector<test::ZipEntry> entries;
        for (const auto& [name, bytes] : document.pictures) entries.push_back({name, bytes, true});
        fs::create_directories(In(document.path).parent_path());
        test::WriteZip(In(document.path), entries);
    }

    // Runs the documents (made first) into out; returns the run's jobs.
    std::vector<ExtractionJob> Run(const std::vector<Document>& documents, bool folderPerDocument,
                                   int parallel = 1) {
        std::vector<std::string> paths;
        for (const Document& document : documents) {
            if (!fs::exists(In(document.path))) Make(document);
            paths.push_back(In(document.path).string());
        }
        JobList jobs = BuildRun(paths, Out(), folderPerDocument ? 1 : 0, options);
        RunCallbacks callbacks;
        callbacks.Parallel = parallel;
        RunJobs(jobs, ExtractionEngine(options), callbacks);
        return jobs.jobs();
    }

    test::TempDir root;
    test::TempDir work;
    EngineOptions options = test::TestOptions(work.str(), "");
};

// ---------------------------------------------------------------------------
// The table.

const Document kA{"a/report.cbz", {{"1.png", "a's first"}, {"2.png", "a's second"}}};
const Document kB{"b/report.cbz", {{"1.png", "b's first"}}};
const Document kC{"c/report.cbz", {{"1.png", "c's first"}}};

struct Row {
    const char* name;
    std::vector<Document> documents;
    // What is in the destination before the run (given the fixture and the
    // folder-per-document choice).
    std::function<void(Placement&, bool folderPerDocument)> before;
    bool withoutUserAttributes = false;
    // Every file in out afterwards: name, bytes. Names are written as the
    // run names them, through Named().
    std::function<std::map<std::string, std::string>(Placement&, bool folderPerDocument)> files;
    // The pictures' replaced flags in report order, all jobs in list order.
    std::vector<bool> replaced;
    // Texts that notes of the run must hold, each in some note.
    std::vector<std::string> notes;
    // Where a folder per document gives other flags or notes (it keeps to
    // the folder its document had), those.
    std::optional<std::vector<bool>> replacedWithFolders = std::nullopt;
    std::optional<std::vector<std::string>> notesWithFolders = std::nullopt;
};

// A picture as a run of the document at documentPath left it.
void Planted(const fs::path& at, const std::string& bytes, const fs::path& documentPath) {
    fs::create_directories(at.parent_path());
    test::WriteFile(at, bytes);
    const std::string url = DocumentUrl(documentPath.string());
    ASSERT_EQ(::setxattr(at.c_str(), kOriginAttribute, url.data(), url.size(), 0), 0) << at;
}

void Nothing(Placement&, bool) {}

// a's two pictures, as a run of a alone writes them.
std::map<std::string, std::string> AsPictures(Placement&, bool f) {
    return {{Named(f, "report.cbz", "1.png"), "a's first"},
            {Named(f, "report.cbz", "2.png"), "a's second"}};
}

// The input document a, hard-linked at the name of its first picture.
void InputLinkedAtItsFirstPicture(Placement& t, bool f) {
    const fs::path at = fs::path(t.Out()) / Named(f, "report.cbz", "1.png");
    fs::create_directories(at.parent_path());
    fs::create_hard_link(t.In(kA.path), at);
}

// The linked input kept, and a's first picture named apart beside it.
std::map<std::string, std::string> InputKeptBesideAsPictures(Placement& t, bool f) {
    return {{Named(f, "report.cbz", "1.png"), test::ReadFile(t.In(kA.path))},
            {Named(f, "report.cbz", "1 (2).png"), "a's first"},
            {Named(f, "report.cbz", "2.png"), "a's second"}};
}

// A run of a and b, then b run again alone: with a folder per document b's
// picture in its own folder again; prefixed, beside a's under the next free
// name as well.
std::map<std::string, std::string> BRanAgainBesideA(Placement&, bool f) {
    std::map<std::string, std::string> files{{Named(f, "report.cbz", "1.png"), "a's first"},
                                             {Named(f, "report.cbz", "2.png"), "a's second"},
                                             {Named(f, "report (2).cbz", "1.png"), "b's first"}};
    if (!f) files["report.cbz-1 (2).png"] = "b's first";
    return files;
}

// What an older version left: a's run, then b's picture mixed into a's
// place and b's own beside it.
void MixedByAnOldVersion(Placement& t, bool f) {
    t.Run({kA}, f);
    Planted(fs::path(t.Out()) / Named(f, "report.cbz", "1 (2).png"), "b's first", t.In(kB.path));
    Planted(fs::path(t.Out()) / Named(f, "report (2).cbz", "1.png"), "b's first", t.In(kB.path));
}

// The mixed place and b's own as they were: a re-run of either document
// refreshes its own pictures and moves nobody else's.
std::map<std::string, std::string> MixedFoldersUntouched(Placement&, bool f) {
    return {{Named(f, "report.cbz", "1.png"), "a's first"},
            {Named(f, "report.cbz", "2.png"), "a's second"},
            {Named(f, "report.cbz", "1 (2).png"), "b's first"},
            {Named(f, "report (2).cbz", "1.png"), "b's first"}};
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class PlacementTable : public Placement, public testing::WithParamInterface<std::tuple<Row, bool>> {};

TEST_P(PlacementTable, FilesOnDiskAndTheReport) {
    const auto& [row, folderPerDocument] = GetParam();
    if (row.withoutUserAttributes) options.Origins = std::make_shared<NoUserAttributes>();
    for (const Document& document : row.documents) Make(document);
    row.before(*this, folderPerDocument);
    std::map<std::string, std::string> inputsBefore;
    for (const Document& document : row.documents) inputsBefore[document.path] = test::ReadFile(In(document.path));

    const std::vector<ExtractionJob> jobs = Run(row.documents, folderPerDocument);

    EXPECT_EQ(FilesBelow(Out()), row.files(*this, folderPerDocument)) << "no picture lost, no .part file left";
    std::vector<bool> replaced;
    std::vector<std::string> notes;
    std::int64_t reported = 0;
    for (const ExtractionJob& job : jobs) {
        EXPECT_FALSE(job.HasError) << job.DocumentPath << ": " << job.ErrorDetail;
        reported += job.ImageCount;
        for (const WrittenPicture& picture : job.Pictures) {
            replaced.push_back(picture.Replaced);
            // Each picture reported holds its own entry's bytes, and says
            // where it came from (unless the file system keeps nothing).
            const Document& document = *std::find_if(row.documents.begin(), row.documents.end(), [&](const Document& d) {
                return In(d.path).string() == job.DocumentPath;
            });
            const auto entry = std::find_if(document.pictures.begin(), document.pictures.end(),
                                            [&](const auto& p) { return p.first == picture.Source.Entry; });
            ASSERT_NE(entry, document.pictures.end()) << picture.Source.Entry;
            EXPECT_EQ(test::ReadFile(picture.Path), entry->second) << picture.Path;
            EXPECT_EQ(Origin(picture.Path), row.withoutUserAttributes ? "" : FileUrl(job.DocumentPath)) << picture.Path;
        }
        notes.insert(notes.end(), job.Notes.begin(), job.Notes.end());
    }
    const std::vector<std::string>& expectedNotes =
        folderPerDocument && row.notesWithFolders ? *row.notesWithFolders : row.notes;
    EXPECT_EQ(replaced, folderPerDocument && row.replacedWithFolders ? *row.replacedWithFolders : row.replaced);
    for (const std::string& text : expectedNotes)
        EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const std::string& n) { return n.find(text) != std::string::npos; }))
            << "no note holds \"" << text << "\"; notes: " << testing::PrintToString(notes);
    if (expectedNotes.empty()) {
        EXPECT_EQ(notes, std::vector<std::string>());
    }
    for (const auto& [path, bytes] : inputsBefore) EXPECT_EQ(test::ReadFile(In(path)), bytes) << "input " << path;
}

const std::vector<Row> kRows = {
    {"NothingThere", {kA}, Nothing,
     false,
     AsPictures,
     {false, false},
     {}},
    // Running a document again into its folder gives the same files.
    {"TheSameDocumentsPictures", {kA}, [](Placement& t, bool f) { t.Run({kA}, f); },
     false,
     AsPictures,
     {true, true},
     {}},
    // Another document of the same file name ran into the folder before: its
    // picture stays, and c's takes the next free name; with a folder per
    // document, c takes the next folder.
    {"AnotherDocumentsPicture", {kC}, [](Placement& t, bool f) { t.Run({kA}, f); },
     false,
     [](Placement&, bool f) {
         return std::map<std::string, std::string>{{Named(f, "report.cbz", "1.png"), "a's first"},
                                                   {Named(f, "report.cbz", "2.png"), "a's second"},
                                                   {f ? "report (2)/1.png" : "report.cbz-1 (2).png", "c's first"}};
     },
     {false},
     {"a picture of another document (file:///", "1 (2).png"},
     std::vector<bool>{false},
     std::vector<std::string>{}},
    // A folder of a user's own files at a document's folder name is written
    // into, as it always was.
    {"AUsersOwnFolder", {kA},
     [](Placement& t, bool) {
         fs::create_directories(fs::path(t.Out()) / "report");
         test::WriteFile(fs::path(t.Out()) / "report/notes.txt", "the user's own");
     },
     false,
     [](Placement&, bool f) {
         return std::map<std::string, std::string>{{"report/notes.txt", "the user's own"},
                                                   {Named(f, "report.cbz", "1.png"), "a's first"},
                                                   {Named(f, "report.cbz", "2.png"), "a's second"}};
     },
     {false, false},
     {}},
    // A file of unknown origin is replaced, as it always was.
    {"AUsersOwnFile", {kA},
     [](Placement& t, bool f) {
         fs::create_directories((fs::path(t.Out()) / Named(f, "report.cbz", "1.png")).parent_path());
         test::WriteFile(fs::path(t.Out()) / Named(f, "report.cbz", "1.png"), "the user's own");
     },
     false,
     AsPictures,
     {true, false},
     {}},
    // A hard link of the document itself at a picture's name: known by its
    // inode, whatever its name, and kept.
    {"AnInputDocumentByItsInode", {kA},
     InputLinkedAtItsFirstPicture,
     false,
     InputKeptBesideAsPictures,
     {false, false},
     {"a file of more than one name (a hard link, perhaps to a document of this run) is there and is kept; 1.png is written as "}},
    // The same on a file system without user attributes: origins are not
    // known, so a's picture is replaced, but never the input document.
    {"WithoutUserAttributesAnotherDocumentsPictureIsReplaced", {kC}, [](Placement& t, bool f) { t.Run({kA}, f); },
     true,
     [](Placement&, bool f) {
         return std::map<std::string, std::string>{{Named(f, "report.cbz", "1.png"), "c's first"},
                                                   {Named(f, "report.cbz", "2.png"), "a's second"}};
     },
     {true},
     {}},
    {"WithoutUserAttributesAnInputDocumentIsKept", {kA},
     InputLinkedAtItsFirstPicture,
     true,
     InputKeptBesideAsPictures,
     {false, false},
     {"a file of more than one name (a hard link, perhaps to a document of this run) is there and is kept"}},
    // Two documents of one file name in one run: the second is named apart.
    {"SameNamedDocuments", {kA, kB}, Nothing,
     false,
     [](Placement&, bool f) {
         return std::map<std::string, std::string>{{Named(f, "report.cbz", "1.png"), "a's first"},
                                                   {Named(f, "report.cbz", "2.png"), "a's second"},
                                                   {Named(f, "report (2).cbz", "1.png"), "b's first"}};
     },
     {false, false, false},
     {}},
    // Re-running only b after a run of both (a failed document run again):
    // with a folder per document b finds its own folder and replaces its
    // picture there, a's folder untouched; prefixed, b takes the plain base
    // name, and its picture the next free name beside a's.
    {"ReRunningOnlyB", {kB}, [](Placement& t, bool f) { t.Run({kA, kB}, f); },
     false,
     BRanAgainBesideA,
     {false},
     {"a picture of another document"},
     std::vector<bool>{true},
     std::vector<std::string>{}},
    // ... and again: b's own picture of the re-run is replaced, nothing new.
    {"ReRunningOnlyBTwice", {kB},
     [](Placement& t, bool f) {
         t.Run({kA, kB}, f);
         t.Run({kB}, f);
     },
     false,
     BRanAgainBesideA,
     {true},
     {"a picture of another document"},
     std::vector<bool>{true},
     std::vector<std::string>{}},
    // A folder an older version mixed: a's pictures and b's in report/, and
    // b's own report (2)/. b re-run alone goes to the folder that is only
    // its own and leaves the mixed one as it is; a re-run alone keeps its
    // folder, b's stray picture there stays.
    {"AMixedFolderOfAnOldVersionBAgain", {kB},
     MixedByAnOldVersion,
     false,
     MixedFoldersUntouched,
     {true},
     {"a picture of another document"},
     std::vector<bool>{true},
     std::vector<std::string>{}},
    {"AMixedFolderOfAnOldVersionAAgain", {kA},
     MixedByAnOldVersion,
     false,
     MixedFoldersUntouched,
     {true, true},
     {}},
    // x.cbz holding y.cbz-1.png and x.cbz-y.cbz holding 1.png meet at one
    // prefixed name: the run's one allocator names the second apart.
    {"MeetingPrefixedNames",
     {{"x.cbz", {{"y.cbz-1.png", "x's"}}}, {"x.cbz-y.cbz", {{"1.png", "x-y's"}}}}, Nothing,
     false,
     [](Placement&, bool f) {
         if (f)
             return std::map<std::string, std::string>{{"x/y.cbz-1.png", "x's"}, {"x.cbz-y/1.png", "x-y's"}};
         // The second to come meets the first's picture on disk, another
         // document's, and is numbered beside it.
         return std::map<std::string, std::string>{{"x.cbz-y.cbz-1.png", "x's"}, {"x.cbz-y.cbz-1 (2).png", "x-y's"}};
     },
     {false, false},
     {"a picture of another document"},
     std::nullopt,
     std::vector<std::string>{}},
};

std::string RowName(const testing::TestParamInfo<std::tuple<Row, bool>>& info) {
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_FolderPerDocument" : "_Prefixed");
}

INSTANTIATE_TEST_SUITE_P(Rows, PlacementTable, testing::Combine(testing::ValuesIn(kRows), testing::Bool()), RowName);

// ---------------------------------------------------------------------------
// Input documents in the output folder, by their names.

// The documents' own folder is the output folder, and one document is
// called what the other's picture would be: out/a.cbz holding 1.png, and
// out/a.cbz-1.png (a comic book of another suffix).
TEST_F(Placement, AnInputDocumentNamedAsAPictureIsKept) {
    const Document a{"out/a.cbz", {{"1.png", "a's"}}};
    const Document named{"out/a.cbz-1.png", {{"2.png", "named's"}}};
    Make(a);
    Make(named);
    const std::string aBytes = test::ReadFile(In(a.path));
    const std::string namedBytes = test::ReadFile(In(named.path));
    const std::vector<ExtractionJob> jobs = Run({a, named}, false);
    EXPECT_EQ(FilesBelow(Out()), (std::map<std::string, std::string>{{"a.cbz", aBytes},
                                                                      {"a.cbz-1.png", namedBytes},
                                                                      {"a.cbz-1 (2).png", "a's"},
                                                                      {"a.cbz-1.png-2.png", "named's"}}));
    ASSERT_EQ(jobs[0].Notes.size(), 1u);
    EXPECT_EQ(jobs[0].Notes[0], In("out/a.cbz-1.png").string() +
                                    ": a document of this run is there and is kept; 1.png is written as a.cbz-1 (2).png");
    EXPECT_EQ(jobs[0].ImageCount, 1);
    EXPECT_EQ(jobs[1].ImageCount, 1);
}

// ---------------------------------------------------------------------------
// Links below the output folder.

// The output folder itself may be a link: it is the user's choice.
TEST_F(Placement, TheOutputFolderMayBeALink) {
    fs::create_directories(In("real"));
    fs::create_directory_symlink(In("real"), Out());
    const std::vector<ExtractionJob> jobs = Run({kA}, true);
    EXPECT_FALSE(jobs[0].HasError) << jobs[0].ErrorDetail;
    EXPECT_EQ(FilesBelow(In("real")), (std::map<std::string, std::string>{{"report/1.png", "a's first"},
                                                                           {"report/2.png", "a's second"}}));
}

// A link planted at the folder per document (anyone who can write to a
// shared output folder can plant one) is refused, and nothing is written
// through it.
TEST_F(Placement, ALinkAtTheFolderPerDocumentIsRefused) {
    fs::create_directories(In("elsewhere"));
    test::WriteFile(In("elsewhere/1.png"), "someone's");
    fs::create_directories(Out());
    fs::create_directory_symlink(In("elsewhere"), fs::path(Out()) / "report");
    const std::vector<ExtractionJob> jobs = Run({kA}, true);
    EXPECT_TRUE(jobs[0].HasError);
    EXPECT_EQ(jobs[0].ResultMessage, "A program error occurred...");
    EXPECT_EQ(jobs[0].ErrorDetail, Out() + "/report is a symbolic link, not a folder; nothing is written through it");
    EXPECT_EQ(FilesBelow(In("elsewhere")), (std::map<std::string, std::string>{{"1.png", "someone's"}}));
    EXPECT_EQ(FilesBelow(Out()), (std::map<std::string, std::string>{{"report", "-> " + In("elsewhere").string()}}));
}

// The same at an embedded document's subfolder: that document's pictures
// are left out with a note, the rest of the job goes on.
TEST_F(Placement, ALinkAtAnEmbeddedDocumentsFolderIsRefused) {
    test::WriteZip(In("inner.docx"), {{"word/media/image1.png", "inner's", true}});
    test::WriteZip(In("host.docx"), {{"word/media/image1.png", "host's", true},
                                     {"word/embeddings/inner.docx", test::ReadFile(In("inner.docx")), true}});
    fs::create_directories(In("elsewhere"));
    fs::create_directories(fs::path(Out()) / "host");
    fs::create_directory_symlink(In("elsewhere"), fs::path(Out()) / "host/inner.docx");
    JobList jobs = BuildRun({In("host.docx").string()}, Out(), 1, options);
    RunJobs(jobs, ExtractionEngine(options));
    const ExtractionJob& job = jobs.at(1);
    EXPECT_FALSE(job.HasError) << job.ErrorDetail;
    EXPECT_EQ(job.ImageCount, 1);
    EXPECT_TRUE(FilesBelow(In("elsewhere")).empty());
    EXPECT_EQ(test::ReadFile(fs::path(Out()) / "host/image1.png"), "host's");
    ASSERT_EQ(job.Notes.size(), 1u);
    EXPECT_NE(job.Notes[0].find("host/inner.docx is a symbolic link, not a folder"), std::string::npos) << job.Notes[0];
}

// ---------------------------------------------------------------------------
// A listing gives the names a real run gives, judging the files there read
// only.

TEST_F(Placement, AListingNamesAsTheRunWould) {
    Run({kA, kB}, false);
    const std::map<std::string, std::string> before = FilesBelow(Out());
    auto names = [](const std::vector<ExtractionJob>& jobs) {
        std::vector<std::pair<std::string, bool>> listed;
        for (const WrittenPicture& picture : jobs.at(0).Pictures) listed.emplace_back(picture.Path, picture.Replaced);
        return listed;
    };
    options.ListOnly = true;
    const std::vector<ExtractionJob> listed = Run({kB}, false);
    EXPECT_EQ(FilesBelow(Out()), before) << "a listing writes nothing";
    EXPECT_EQ(names(listed), (std::vector<std::pair<std::string, bool>>{{Out() + "/report.cbz-1 (2).png", false}}));
    EXPECT_NE(listed.at(0).Notes.at(0).find("a picture of another document"), std::string::npos);

    options.ListOnly = false;
    EXPECT_EQ(names(Run({kB}, false)), names(listed));
    options.ListOnly = true;
    EXPECT_EQ(names(Run({kB}, false)), (std::vector<std::pair<std::string, bool>>{{Out() + "/report.cbz-1 (2).png", true}}));
}

// ---------------------------------------------------------------------------
// Two runs at once into one folder, many documents of one file name and
// distinct contents each: every file holds its own document's bytes, and
// none is lost.

TEST_F(Placement, TwoRunsAtOnceIntoOneFolder) {
    constexpr int kDocuments = 60;
    std::vector<std::vector<Document>> runs(2);
    for (int run = 0; run < 2; ++run)
        for (int i = 0; i < kDocuments; ++i) {
            const std::string tag = std::to_string(run) + "-" + std::to_string(i);
            runs[run].push_back(Document{"run" + std::to_string(run) + "/" + std::to_string(i) + "/report.cbz",
                                         {{"1.png", "first of " + tag}, {"2.png", "second of " + tag}}});
            Make(runs[run].back());
        }
    std::vector<ExtractionJob> results[2];
    std::thread other([&] { results[1] = Run(runs[1], false, 4); });
    results[0] = Run(runs[0], false, 4);
    other.join();

    std::set<std::string> reported;
    for (int run = 0; run < 2; ++run)
        for (std::size_t i = 0; i < results[run].size(); ++i) {
            const ExtractionJob& job = results[run][i];
            ASSERT_EQ(job.ImageCount, 2) << job.DocumentPath;
            for (const WrittenPicture& picture : job.Pictures) {
                const std::string tag = std::to_string(run) + "-" + std::to_string(i);
                EXPECT_EQ(test::ReadFile(picture.Path), (picture.Source.Entry == "1.png" ? "first of " : "second of ") + tag)
                    << picture.Path;
                EXPECT_TRUE(reported.insert(picture.Path).second) << picture.Path << " reported twice";
            }
        }
    EXPECT_EQ(FilesBelow(Out()).size(), reported.size()) << "no file lost, none left half-written";
}

}  // namespace
