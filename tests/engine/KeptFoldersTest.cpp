// Pictures that keep their comic book's folders: which parts of an entry's
// folder are kept, the kinds that keep them, real archives, hostile names,
// files and links where a folder belongs, and many chapters met in turn.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "EngineTestOptions.h"
#include "ExtractionEngine.h"
#include "JobRunner.h"
#include "OutputPlacement.h"
#include "TestSupport.h"

using namespace glimmer;
namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

namespace {

struct FoldersRow {
    const char* name;
    std::string directory;
    std::vector<std::string> kept;
};

std::string Repeated(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

const FoldersRow kFolderRows[] = {
    {"Plain", "ch1", {"ch1"}},
    {"Nested", "vol1/ch1", {"vol1", "ch1"}},
    {"Absolute", "/abs/x", {"abs", "x"}},
    {"OnlyAParent", "..", {}},
    {"ClimbOutOfAFolder", "a/../..", {"a"}},
    {"DotsAndDoubledSlashes", "./a//./b/", {"a", "b"}},
    {"LongPartCut", std::string(300, 'x'), {std::string(255, 'x')}},
    {"LongPartCutBeforeACharacter", std::string(254, 'x') + "\xc3\xa9", {std::string(254, 'x')}},
    {"TooDeep", Repeated("d/", 40), std::vector<std::string>(kMaxKeptFolderDepth, "d")},
};

class KeptFoldersOf : public testing::TestWithParam<FoldersRow> {};

TEST_P(KeptFoldersOf, OnlySafePartsStay) { EXPECT_EQ(KeptFolders(GetParam().directory), GetParam().kept); }

INSTANTIATE_TEST_SUITE_P(Rows, KeptFoldersOf, testing::ValuesIn(kFolderRows),
                         [](const testing::TestParamInfo<FoldersRow>& info) { return std::string(info.param.name); });

class KeepFolders : public testing::Test {
public:
    fs::path In(const std::string& relative) const { return root.path() / "in" / relative; }
    fs::path Out() const { return root.path() / "out"; }

    fs::path Zip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
        std::vector<test::ZipEntry> zipped;
        for (const auto& [entry, bytes] : entries) zipped.push_back({entry, bytes, true});
        fs::create_directories(In(name).parent_path());
        test::WriteZip(In(name), zipped);
        return In(name);
    }
    fs::path Copy(const std::string& fixture) {
        const fs::path from = fs::path(GLIMMERDOC_TEST_DATA) / fixture;
        fs::create_directories(In(""));
        fs::copy_file(from, In(from.filename().string()), fs::copy_options::overwrite_existing);
        return In(from.filename().string());
    }

    std::vector<ExtractionJob> Run(const std::vector<fs::path>& documents, bool folderPerDocument) {
        std::vector<std::string> paths;
        for (const fs::path& document : documents) paths.push_back(document.string());
        JobList jobs = BuildBatchJobList(paths, 1, Out().string(), folderPerDocument ? 1 : 0, options.Origins);
        RunJobs(jobs, ExtractionEngine(options));
        return jobs.jobs();
    }
    // The pictures' paths as reported, relative to the output folder.
    static std::vector<std::string> Reported(const ExtractionJob& job) {
        std::vector<std::string> paths;
        for (const WrittenPicture& picture : job.Pictures) paths.push_back(picture.Path);
        return paths;
    }
    std::string Below(const std::string& relative) const { return (Out() / relative).string(); }

    test::TempDir root;
    test::TempDir work;
    EngineOptions options = [this] {
        EngineOptions o = test::TestOptions(work.str(), "");
        o.KeepFolders = true;
        return o;
    }();
};

// Two comics whose chapters share names: with a folder per document each
// keeps its chapters in its folder; without, the chapters are shared and the
// names keep their prefix. A page outside any folder goes where it always did.
class KeepFoldersBothNamings : public KeepFolders, public testing::WithParamInterface<bool> {};

TEST_P(KeepFoldersBothNamings, ChaptersKeepTheirFolders) {
    const bool folderPerDocument = GetParam();
    const fs::path a = Zip("a/comic.cbz", {{"ch1/001.jpg", "a1"}, {"ch2/001.jpg", "a2"}, {"cover.jpg", "a0"}});
    const fs::path b = Zip("b/other.cbz", {{"ch1/001.jpg", "b1"}});
    const std::vector<ExtractionJob> jobs = Run({a, b}, folderPerDocument);
    const Files expected =
        folderPerDocument
            ? Files{{"comic/ch1/001.jpg", "a1"}, {"comic/ch2/001.jpg", "a2"}, {"comic/cover.jpg", "a0"},
                    {"other/ch1/001.jpg", "b1"}}
            : Files{{"ch1/comic.cbz-001.jpg", "a1"}, {"ch2/comic.cbz-001.jpg", "a2"}, {"comic.cbz-cover.jpg", "a0"},
                    {"ch1/other.cbz-001.jpg", "b1"}};
    EXPECT_EQ(test::FilesBelow(Out()), expected);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].Status, JobStatus::Ok);
    EXPECT_TRUE(jobs[0].Notes.empty()) << jobs[0].Notes.front();
    EXPECT_EQ(Reported(jobs[0]), folderPerDocument ? (std::vector<std::string>{Below("comic/ch1/001.jpg"),
                                                                               Below("comic/ch2/001.jpg"),
                                                                               Below("comic/cover.jpg")})
                                                   : (std::vector<std::string>{Below("ch1/comic.cbz-001.jpg"),
                                                                               Below("ch2/comic.cbz-001.jpg"),
                                                                               Below("comic.cbz-cover.jpg")}));

    // A listing of the same names, and a second run that replaces its own
    // pictures rather than numbering them.
    options.ListOnly = true;
    const std::vector<ExtractionJob> listed = Run({a, b}, folderPerDocument);
    EXPECT_EQ(Reported(listed[0]), Reported(jobs[0]));
    options.ListOnly = false;
    const std::vector<ExtractionJob> again = Run({a, b}, folderPerDocument);
    EXPECT_EQ(Reported(again[0]), Reported(jobs[0]));
    EXPECT_EQ(test::FilesBelow(Out()), expected);
    for (const WrittenPicture& picture : again[0].Pictures) EXPECT_TRUE(picture.Replaced) << picture.Path;
}

INSTANTIATE_TEST_SUITE_P(Namings, KeepFoldersBothNamings, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FolderPerDocument" : "Prefixed");
                         });

TEST_F(KeepFolders, OffTheChaptersShareOneFolder) {
    options.KeepFolders = false;
    Run({Zip("comic.cbz", {{"ch1/001.jpg", "1"}, {"ch2/001.jpg", "2"}})}, true);
    EXPECT_EQ(test::FilesBelow(Out()), (Files{{"comic/001.jpg", "1"}, {"comic/001-2.jpg", "2"}}));
}

// A page without a picture's suffix is named by its content and stays in
// its chapter's folder.
TEST_F(KeepFolders, APageNamedByItsContentKeepsItsFolder) {
    const std::string jpeg = test::ReadFile(std::string(GLIMMERDOC_TEST_DATA) + "/archive/pictures/001.jpg");
    Run({Zip("comic.cbz", {{"ch1/page1", jpeg}, {"ch2/page1", jpeg + "2"}})}, true);
    EXPECT_EQ(test::FilesBelow(Out()), (Files{{"comic/ch1/page1.jpg", jpeg}, {"comic/ch2/page1.jpg", jpeg + "2"}}));
}

// An Office package's folders are its format's: its pictures stay flat.
TEST_F(KeepFolders, APackagesFoldersAreNotKept) {
    Run({Zip("report.docx", {{"word/media/image1.png", "p"}})}, false);
    EXPECT_EQ(test::FilesBelow(Out()), (Files{{"report.docx-image1.png", "p"}}));
}

// Real comics of 7-Zip and tar, nested folders too.
TEST_F(KeepFolders, RealArchivesKeepTheirFolders) {
    const std::string pictures = std::string(GLIMMERDOC_TEST_DATA) + "/archive/pictures/";
    const std::string jpeg = test::ReadFile(pictures + "001.jpg");
    const std::string png = test::ReadFile(pictures + "002.png");
    Run({Copy("keepfolders/chapters.cb7"), Copy("archive/pages.cbt")}, true);
    EXPECT_EQ(test::FilesBelow(Out()), (Files{{"chapters/ch1/001.jpg", jpeg},
                                              {"chapters/ch2/001.png", png},
                                              {"chapters/ch2/002.jpg", jpeg},
                                              {"pages/pages/001.jpg", jpeg},
                                              {"pages/pages/extra/002.png", png}}));
}

// "../up.jpg", "/abs/x.png" and "a/../../b.jpg" stay below the destination,
// and a folder named like the page beside it takes the next name.
TEST_F(KeepFolders, HostileNamesStayInside) {
    const std::vector<ExtractionJob> jobs = Run({Copy("keepfolders/hostile.cbt")}, true);
    const std::string jpeg = test::ReadFile(std::string(GLIMMERDOC_TEST_DATA) + "/archive/pictures/001.jpg");
    const std::string png = test::ReadFile(std::string(GLIMMERDOC_TEST_DATA) + "/archive/pictures/002.png");
    EXPECT_EQ(test::FilesBelow(Out()), (Files{{"hostile/up.jpg", jpeg},
                                              {"hostile/abs/x.png", png},
                                              {"hostile/a/b.jpg", jpeg},
                                              {"hostile/page.jpg", jpeg},
                                              {"hostile/page.jpg (2)/inner.png", png}}));
    EXPECT_EQ(test::ListFolder(root.path()), (std::vector<std::string>{"in", "out"}));
    EXPECT_EQ(jobs.at(0).Status, JobStatus::Ok);
}

// The other order: a folder first, then a page of its name, which takes
// the run's next name; a listing gives the names the run gives.
TEST_F(KeepFolders, APageNamedLikeAFolderBeforeIt) {
    const fs::path comic = Zip("comic.cbz", {{"x.jpg/inner.png", "inner"}, {"x.jpg", "page"}});
    options.ListOnly = true;
    const std::vector<ExtractionJob> listed = Run({comic}, true);
    EXPECT_FALSE(fs::exists(Out()));
    options.ListOnly = false;
    const std::vector<ExtractionJob> jobs = Run({comic}, true);
    EXPECT_EQ(test::FilesBelow(Out()), (Files{{"comic/x.jpg/inner.png", "inner"}, {"comic/x-2.jpg", "page"}}));
    EXPECT_EQ(Reported(listed.at(0)), Reported(jobs.at(0)));
}

// A file, or a link planted where a chapter's folder belongs, is kept and
// never entered: the chapter takes the next name, with a note. A listing
// judges them as the run does.
TEST_F(KeepFolders, AFileOrALinkWhereAFolderBelongsIsKept) {
    const fs::path comic = Zip("comic.cbz", {{"ch1/001.jpg", "1"}, {"ch2/001.jpg", "2"}});
    fs::create_directories(Out() / "comic");
    test::WriteFile(Out() / "comic/ch1", "mine");
    fs::create_directories(root.path() / "elsewhere");
    test::WriteFile(root.path() / "elsewhere/001.jpg", "someone's");
    fs::create_directory_symlink(root.path() / "elsewhere", Out() / "comic/ch2");

    options.ListOnly = true;
    const std::vector<ExtractionJob> listed = Run({comic}, true);
    options.ListOnly = false;
    const std::vector<ExtractionJob> jobs = Run({comic}, true);
    EXPECT_EQ(test::FilesBelow(Out()), (Files{{"comic/ch1", "mine"},
                                              {"comic/ch2", "-> " + (root.path() / "elsewhere").string()},
                                              {"comic/ch1 (2)/001.jpg", "1"},
                                              {"comic/ch2 (2)/001.jpg", "2"}}));
    EXPECT_EQ(test::FilesBelow(root.path() / "elsewhere"), (Files{{"001.jpg", "someone's"}}));
    const ExtractionJob& job = jobs.at(0);
    EXPECT_EQ(job.Status, JobStatus::Ok);
    EXPECT_EQ(job.Notes, (std::vector<std::string>{
                             Below("comic/ch1") + ": a file is there and is kept; the folder ch1 is made as ch1 (2)",
                             Below("comic/ch2") +
                                 ": a symbolic link is there and is kept; the folder ch2 is made as ch2 (2)"}));
    EXPECT_EQ(Reported(listed.at(0)), Reported(job));
    EXPECT_EQ(listed.at(0).Notes, job.Notes);
}

// Forty chapters met three times each, in turn, under three spellings of
// one folder: a chapter's folder is closed while the others are written,
// and its names stay claimed, so the pages of one name in one chapter are
// numbered, never replaced.
TEST_F(KeepFolders, ManyChaptersMetInTurn) {
    std::vector<std::pair<std::string, std::string>> entries;
    Files expected;
    const char* spellings[] = {"%s/001.jpg", "./%s/001.jpg", "%s//001.jpg"};
    for (int round = 0; round < 3; ++round)
        for (int chapter = 0; chapter < 40; ++chapter) {
            const std::string folder = "ch" + std::to_string(chapter);
            const std::string bytes = std::to_string(round) + "/" + std::to_string(chapter);
            char entry[64];
            std::snprintf(entry, sizeof entry, spellings[round], folder.c_str());
            entries.emplace_back(entry, bytes);
            expected["comic/" + folder + (round == 0 ? "/001.jpg" : "/001-" + std::to_string(round + 1) + ".jpg")] =
                bytes;
        }
    std::vector<test::ZipEntry> zipped;
    for (const auto& [entry, bytes] : entries) zipped.push_back({entry, bytes, true});
    // Its notice comes while the pages are written: the folders open then.
    zipped.push_back({"locked.jpg", "secret", true, true});
    fs::create_directories(In(""));
    test::WriteZip(In("comic.cbz"), zipped);
    std::size_t openBelowOut = 0;
    options.PasswordNotice = [&](const ExtractionJob&, const std::string&) {
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            const std::string target = fs::read_symlink(fd.path(), ec).string();
            if (!ec && target.rfind(Out().string(), 0) == 0) ++openBelowOut;
        }
    };
    const std::vector<ExtractionJob> jobs = Run({In("comic.cbz")}, true);
    EXPECT_EQ(jobs.at(0).ImageCount, 120);
    EXPECT_EQ(test::FilesBelow(Out()), expected);
    EXPECT_LE(openBelowOut, 3u) << "the output folder, the comic's and the last chapter's";
}

}  // namespace

namespace {

// A comic whose folder holds only its chapters' folders is still known as
// its own: a later run that lists another comic of its name first gives it
// the folder it had.
TEST_F(KeepFolders, ARunAgainFindsTheFolderByItsChapters) {
    const fs::path first = Zip("a/comic.cbz", {{"ch1/001.jpg", "a"}});
    Run({first}, true);
    const fs::path other = Zip("b/comic.cbz", {{"ch1/001.jpg", "b"}});
    const std::vector<ExtractionJob> jobs = Run({other, first}, true);
    EXPECT_EQ(test::FilesBelow(Out()), (Files{{"comic/ch1/001.jpg", "a"}, {"comic (2)/ch1/001.jpg", "b"}}));
    EXPECT_TRUE(jobs.at(1).Pictures.at(0).Replaced);
}

}  // namespace

namespace {

// A chapter's folder swapped for a link, or for another folder, while the
// job writes elsewhere (the notice of an encrypted page is the moment here)
// is not entered again: its later pages are left out with a note, and
// nothing reaches what took its place.
class KeepFoldersSwapped : public KeepFolders, public testing::WithParamInterface<bool> {};

TEST_P(KeepFoldersSwapped, TheFolderIsNotEnteredAgain) {
    const bool link = GetParam();
    std::vector<test::ZipEntry> entries = {{"ch1/001.jpg", "1", true},
                                           {"ch2/001.jpg", "2", true},
                                           {"locked.jpg", "secret page", true, true},
                                           {"ch1/002.jpg", "3", true}};
    fs::create_directories(In(""));
    test::WriteZip(In("comic.cbz"), entries);
    fs::create_directories(root.path() / "elsewhere");
    options.PasswordNotice = [this, link](const ExtractionJob&, const std::string&) {
        fs::rename(Out() / "comic/ch1", root.path() / "moved");
        if (link)
            fs::create_directory_symlink(root.path() / "elsewhere", Out() / "comic/ch1");
        else
            fs::create_directory(Out() / "comic/ch1");
    };
    const std::vector<ExtractionJob> jobs = Run({In("comic.cbz")}, true);
    EXPECT_TRUE(test::FilesBelow(root.path() / "elsewhere").empty());
    if (!link) {
        EXPECT_TRUE(test::FilesBelow(Out() / "comic/ch1").empty());
    }
    EXPECT_EQ(test::FilesBelow(root.path() / "moved"), (Files{{"001.jpg", "1"}}));
    const ExtractionJob& job = jobs.at(0);
    EXPECT_EQ(job.ImageCount, 2);
    EXPECT_EQ(job.Status, JobStatus::Partial);
    const std::string expected = Below("comic/ch1") +
                                 " is no longer the folder the run made there; nothing is written through it; "
                                 "ch1/002.jpg left out";
    EXPECT_NE(std::find(job.Notes.begin(), job.Notes.end(), expected), job.Notes.end())
        << testing::PrintToString(job.Notes);
}

INSTANTIATE_TEST_SUITE_P(For, KeepFoldersSwapped, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "ALink" : "AnotherFolder");
});

}  // namespace
