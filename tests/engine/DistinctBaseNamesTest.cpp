// The run's naming rule: which base names the batch job builder gives, and
// where placement puts the pictures of names that are no file name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <memory>
#include <sys/xattr.h>

#include "DistinctBaseNames.h"
#include "ExtractionJob.h"
#include "OriginAttribute.h"
#include "OutputPlacement.h"
#include "TestSupport.h"

using namespace glimmer;

namespace {

std::vector<std::string> BaseNames(const JobList& jobs) {
    std::vector<std::string> names;
    for (const ExtractionJob& job : jobs.jobs()) names.push_back(job.BaseName);
    return names;
}

struct NamingCase {
    const char* name;
    bool toOneFolder;  // all into /out, or each document's own folder
    bool folderPerDocument;
    std::vector<std::string> documents;
    std::vector<std::string> baseNames;
};
void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.name; }

class DistinctBaseNames : public testing::TestWithParam<NamingCase> {};

// The builder itself applies the rule (the wizard's batch and the command
// line build their jobs with it), and applying it again changes nothing.
TEST_P(DistinctBaseNames, GivesEachClaimOneOwner) {
    const NamingCase& c = GetParam();
    JobList jobs = BuildBatchJobList(c.documents, c.toOneFolder ? 1 : 0, "/out", c.folderPerDocument ? 1 : 0);
    EXPECT_EQ(BaseNames(jobs), c.baseNames);
    MakeBaseNamesDistinct(jobs);
    EXPECT_EQ(BaseNames(jobs), c.baseNames) << "a second pass";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DistinctBaseNames,
    testing::Values(
        NamingCase{"ARealNameIsKeptAndSkipped", true, false,
                   {"/a/report.docx", "/b/report.docx", "/c/report (2).docx"},
                   {"report.docx", "report (3).docx", "report (2).docx"}},
        NamingCase{"LetterCaseCounts", true, false, {"/a/Report.docx", "/b/report.docx"}, {"Report.docx", "report.docx"}},
        NamingCase{"OwnFoldersNeedNoNewName", false, false, {"/a/report.docx", "/b/report.docx"},
                   {"report.docx", "report.docx"}},
        NamingCase{"PrefixesOfOtherSuffixesDiffer", true, false, {"/a/report.docx", "/b/report.odt"},
                   {"report.docx", "report.odt"}},
        NamingCase{"FoldersOfOneStemMeet", true, true, {"/a/report.docx", "/b/report.odt"},
                   {"report.docx", "report (2).odt"}},
        NamingCase{"FoldersOfOneStemMeetBesideThemselves", false, true, {"/a/report.docx", "/a/report.odt"},
                   {"report.docx", "report (2).odt"}},
        NamingCase{"OneFolderSpelledTwice", false, true, {"/a/x/../report.docx", "/a/./report.odt"},
                   {"report.docx", "report (2).odt"}},
        NamingCase{"NoSuffix", true, false, {"/a/images", "/b/images"}, {"images", "images (2)"}},
        NamingCase{"OnlyALeadingDot", true, false, {"/a/.notes", "/b/.notes"}, {".notes", ".notes (2)"}},
        // Escaped folder names are claims like any other: two ".notes"
        // no longer share the output folder itself, and a document named
        // as another's escape does not take its folder.
        NamingCase{"HiddenNamesGetFoldersOfTheirOwn", true, true, {"/a/.notes", "/b/.notes"},
                   {".notes", ".notes (2)"}},
        NamingCase{"AnEscapeMeetsARealName", true, true, {"/a/...cbz", "/b/%2E%2E.zip"},
                   {"...cbz", "%2E%2E (2).zip"}},
        NamingCase{"OnlyDots", true, true, {"/a/...", "/b/..."}, {"...", ".. (2)."}}),
    [](const testing::TestParamInfo<NamingCase>& info) { return info.param.name; });

// A folder reached through a link is the folder itself.
TEST(DistinctBaseNamesOnDisk, ALinkedFolderIsTheSameFolder) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "real");
    std::filesystem::create_directory_symlink(dir / "real", dir / "link");
    JobList jobs = BuildBatchJobList({dir / "real/report.docx", dir / "link/report.odt"}, 0, "", 1);
    EXPECT_EQ(BaseNames(jobs), (std::vector<std::string>{"report.docx", "report (2).odt"}));
}

// With a folder per document, what earlier runs left in the output folder
// decides too: whose pictures a candidate folder holds, by their origin.
struct OnDiskCase {
    const char* name;
    std::vector<std::string> documents;  // of "a", "b", "c": <dir>/<x>/report.docx
    // Files in the output folder before: path below it, and whose picture it
    // is ("a", "b", "c"; "" a user's own, no origin). A path ending in '/'
    // is an empty folder; "name -> target" a link to target, both below the
    // output folder.
    std::vector<std::pair<std::string, std::string>> before;
    std::vector<std::string> baseNames;
    bool folderPerDocument = true;
    bool withoutUserAttributes = false;
};
void PrintTo(const OnDiskCase& c, std::ostream* os) { *os << c.name; }

// A file system that keeps no user attributes (vfat, some shares).
class NoUserAttributes : public OriginAttributes {
public:
    OriginRead Read(int, const std::string&) const override { return {OriginRead::Kind::Unsupported, {}}; }
};

class EarlierRuns : public testing::TestWithParam<OnDiskCase> {};

TEST_P(EarlierRuns, DecideTheFolders) {
    const OnDiskCase& c = GetParam();
    test::TempDir dir;
    auto document = [&](const std::string& x) { return (dir.path() / x / "report.docx").string(); };
    const std::filesystem::path out = dir.path() / "out";
    std::filesystem::create_directories(out);
    for (const auto& [path, owner] : c.before) {
        const std::size_t arrow = path.find(" -> ");
        if (arrow != std::string::npos) {
            std::filesystem::create_directory_symlink(out / path.substr(arrow + 4), out / path.substr(0, arrow));
            continue;
        }
        std::filesystem::create_directories((out / path).parent_path());
        if (path.back() == '/') continue;
        test::WriteFile(out / path, "picture");
        if (owner.empty()) continue;
        const std::string url = DocumentUrl(document(owner));
        ASSERT_EQ(::setxattr((out / path).c_str(), kOriginAttribute, url.data(), url.size(), 0), 0) << path;
    }
    std::vector<std::string> paths;
    for (const std::string& x : c.documents) paths.push_back(document(x));
    std::shared_ptr<const OriginAttributes> origins;
    if (c.withoutUserAttributes) origins = std::make_shared<NoUserAttributes>();
    JobList jobs = BuildBatchJobList(paths, 1, out.string(), c.folderPerDocument ? 1 : 0, origins);
    EXPECT_EQ(BaseNames(jobs), c.baseNames);
    MakeBaseNamesDistinct(jobs, origins.get());
    EXPECT_EQ(BaseNames(jobs), c.baseNames) << "a second pass";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EarlierRuns,
    testing::Values(
        OnDiskCase{"AnotherDocumentsFolderIsTaken", {"b"}, {{"report/1.png", "a"}}, {"report (2).docx"}},
        OnDiskCase{"TwoTakenFolders", {"b"}, {{"report/1.png", "a"}, {"report (2)/1.png", "c"}}, {"report (3).docx"}},
        // A re-run lands where the first run wrote, even past a free name.
        OnDiskCase{"ItsOwnFolderPastAFreeOne",
                   {"b"},
                   {{"report/notes.txt", ""}, {"report (2)/1.png", "b"}, {"report (2)/2.png", "b"}},
                   {"report (2).docx"}},
        OnDiskCase{"AUsersOwnFolderIsFree", {"b"}, {{"report/notes.txt", ""}, {"report/sub/1.png", "a"}}, {"report.docx"}},
        OnDiskCase{"AnEmptyFolderIsFree", {"b"}, {{"report/", ""}}, {"report.docx"}},
        // A folder an older version mixed: its own among others counts as
        // the document's, but a folder of only its own comes first.
        OnDiskCase{"OnlyItsOwnBeforeMixed",
                   {"b"},
                   {{"report/1.png", "a"}, {"report/1 (2).png", "b"}, {"report (2)/1.png", "b"}},
                   {"report (2).docx"}},
        OnDiskCase{"MixedIsTheOtherDocumentsToo",
                   {"a"},
                   {{"report/1.png", "a"}, {"report/1 (2).png", "b"}, {"report (2)/1.png", "b"}},
                   {"report.docx"}},
        OnDiskCase{"MixedBeforeFree", {"b"}, {{"report/1.png", "a"}, {"report/1 (2).png", "b"}}, {"report.docx"}},
        // In one run, each document finds its own folder whatever the order.
        OnDiskCase{"SwappedFolders",
                   {"a", "b"},
                   {{"report/1.png", "b"}, {"report (2)/1.png", "a"}},
                   {"report (2).docx", "report.docx"}},
        OnDiskCase{"SameDocumentTwice",
                   {"b", "b"},
                   {{"report/1.png", "b"}},
                   {"report.docx", "report (2).docx"}},
        // The search ends at the first name where nothing is.
        OnDiskCase{"TheSearchEndsAtAFreeName",
                   {"b"},
                   {{"report/1.png", "a"}, {"report (3)/1.png", "b"}},
                   {"report (2).docx"}},
        // A link is not followed: not judged by what it points to (the run
        // refuses to write through it, as before).
        OnDiskCase{"ALinkIsNotFollowed",
                   {"b"},
                   {{"elsewhere/1.png", "a"}, {"report -> elsewhere", ""}},
                   {"report.docx"}},
        OnDiskCase{"PrefixedNamesLookNot", {"b"}, {{"report.docx-1.png", "a"}}, {"report.docx"}, false},
        OnDiskCase{"WithoutUserAttributesNothingIsKnown", {"b"}, {{"report/1.png", "a"}}, {"report.docx"}, true, true}),
    [](const testing::TestParamInfo<OnDiskCase>& info) { return info.param.name; });

// A candidate whose name grows past what a file name can hold says nothing
// of itself: the search ends there (the run reports the name it cannot make)
// rather than going on for ever.
TEST(DistinctBaseNamesOnDisk, ANameGrownTooLongEndsTheSearch) {
    test::TempDir dir;
    const std::string stem(253, 'x');  // "stem (2)" is 257 bytes
    const std::filesystem::path out = dir.path() / "out";
    std::filesystem::create_directories(out / stem);
    test::WriteFile(out / stem / "1.png", "picture");
    const std::string url = DocumentUrl((dir.path() / "other.docx").string());
    ASSERT_EQ(::setxattr((out / stem / "1.png").c_str(), kOriginAttribute, url.data(), url.size(), 0), 0);
    JobList jobs = BuildBatchJobList({(dir.path() / (stem + ".docx")).string()}, 1, out.string(), 1);
    EXPECT_EQ(BaseNames(jobs), std::vector<std::string>{stem + " (2).docx"});
}

// Where the pictures of a base name go: the destination is the output
// folder or a folder right below it, and a prefix never hides the pictures
// nor leaves them without one.
struct PlacementCase {
    const char* name;
    std::string baseName;
    std::string folder;  // below /out with a folder per document
    std::string prefixed;
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class NamesOfNoFile : public testing::TestWithParam<PlacementCase> {};

TEST_P(NamesOfNoFile, StayBelowTheOutputFolder) {
    const PlacementCase& c = GetParam();
    ExtractionJob job;
    job.DocumentPath = "/in/x.cbz";
    job.OutputFolder = "/out";
    job.BaseName = c.baseName;
    job.FolderPerDocument = 1;
    const std::string destination = DestinationFolder(job);
    EXPECT_EQ(destination, "/out/" + c.folder);
    EXPECT_EQ(std::filesystem::path(destination).lexically_normal().parent_path(), "/out") << destination;
    EXPECT_EQ(ImageFileName(job, "1.png"), "1.png");
    job.FolderPerDocument = 0;
    EXPECT_EQ(DestinationFolder(job), "/out");
    EXPECT_EQ(ImageFileName(job, "1.png"), c.prefixed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NamesOfNoFile,
    testing::Values(
        // Batch base names: the file name with its suffix.
        PlacementCase{"ThreeDotsAndASuffix", "...cbz", "%2E%2E", "...cbz-1.png"},
        PlacementCase{"TwoDotsAndASuffix", "..docx", "%2E", "..docx-1.png"},
        PlacementCase{"OnlyASuffix", ".docx", "%2Edocx", ".docx-1.png"},
        PlacementCase{"HiddenWithoutSuffix", ".notes", "%2Enotes", ".notes-1.png"},
        PlacementCase{"OnlyDots", "...", "%2E%2E", "...-1.png"},
        // Single-document base names: the file name without its suffix, so
        // "...cbz" gives "..".
        PlacementCase{"Dot", ".", "%2E", "%2E-1.png"},
        PlacementCase{"DotDot", "..", "%2E", "%2E%2E-1.png"},
        PlacementCase{"EmptyTakesTheDocumentsName", "", "x.cbz", "x.cbz-1.png"},
        PlacementCase{"ASlashIsNoSeparator", "a/../../etc", "etc", "a%2F..%2F..%2Fetc-1.png"},
        PlacementCase{"AnOrdinaryNameAsItWas", "my.report", "my", "my.report-1.png"}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

}  // namespace

// ---------------------------------------------------------------------------
// The compact claims against the rule held in full: every claim a string,
// every candidate counted from 1. Long random lists of few names, names
// that look numbered already, names without suffix, hidden names, two
// stems of one folder, with and without a folder per document (the output
// folders do not exist, so nothing on disk takes part).

// The rule as it reads, kept whole in memory.
std::vector<std::string> ReferenceNames(const JobList& built) {
    auto claim = [](const ExtractionJob& job, const std::string& base) {
        return job.FolderPerDocument == 1 ? DocumentFolderName(base, job.DocumentPath)
                                          : PicturePrefix(base, job.DocumentPath);
    };
    auto numbered = [](const std::string& base, int number) {
        const std::string counter = " (" + std::to_string(number) + ")";
        const std::size_t dot = base.rfind('.');
        if (dot == std::string::npos || dot == 0) return base + counter;
        return base.substr(0, dot) + counter + base.substr(dot);
    };
    std::map<std::string, std::map<std::string, std::size_t>> claimed;
    const std::vector<ExtractionJob>& jobs = built.jobs();
    for (std::size_t i = 0; i < jobs.size(); ++i)
        claimed[jobs[i].OutputFolder].try_emplace(claim(jobs[i], jobs[i].BaseName), i);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        std::map<std::string, std::size_t>& taken = claimed[jobs[i].OutputFolder];
        const std::string own = claim(jobs[i], jobs[i].BaseName);
        std::string chosen;
        for (int number = 1; chosen.empty(); ++number) {
            const std::string candidate = number == 1 ? jobs[i].BaseName : numbered(jobs[i].BaseName, number);
            const auto it = taken.find(claim(jobs[i], candidate));
            if (it == taken.end() || it->second == i) chosen = candidate;
        }
        if (claim(jobs[i], chosen) != own) {
            const auto held = taken.find(own);
            if (held != taken.end() && held->second == i) taken.erase(held);
        }
        taken[claim(jobs[i], chosen)] = i;
        names.push_back(chosen);
    }
    return names;
}

struct RandomList {
    unsigned seed;
    bool toOneFolder;
    bool folderPerDocument;
};
void PrintTo(const RandomList& c, std::ostream* os) {
    *os << "seed " << c.seed << (c.toOneFolder ? ", one folder" : ", own folders")
        << (c.folderPerDocument ? ", folder per document" : ", prefixed");
}

class CompactClaims : public testing::TestWithParam<RandomList> {};

TEST_P(CompactClaims, NameAsTheWholeRuleDoes) {
    const RandomList& c = GetParam();
    static const char* const kNames[] = {"r.docx",  "r (2).docx", "r (3).docx", "r",       "r (2)",
                                         ".r",      "r.odt",      "r (2).odt",  "x.tar.gz", "x (2).tar.gz",
                                         "r (10).docx", "R.docx"};
    std::mt19937 random(c.seed);
    std::vector<std::string> documents;
    for (int i = 0; i < 3000; ++i)
        documents.push_back("/glimmerdoc-nowhere/" + std::string(1, static_cast<char>('a' + random() % 3)) + "/" +
                            std::to_string(random() % 40) + "/" + kNames[random() % std::size(kNames)]);
    JobList jobs;
    for (const std::string& path : documents)
        jobs.jobs().push_back(BatchJobFor(path, c.toOneFolder ? 1 : 0, "/glimmerdoc-nowhere/out", c.folderPerDocument ? 1 : 0));
    const std::vector<std::string> expected = ReferenceNames(jobs);
    MakeBaseNamesDistinct(jobs);
    const std::vector<std::string> names = BaseNames(jobs);
    ASSERT_EQ(names.size(), expected.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(names[i], expected[i]) << "document " << i + 1 << ", " << documents[i];
    // Something was renamed, and far: the shortcut over numbers is at work.
    const std::string far = c.toOneFolder ? " (40)" : " (4)";
    EXPECT_NE(std::find_if(names.begin(), names.end(), [&](const std::string& n) { return n.find(far) != std::string::npos; }),
              names.end());
}

INSTANTIATE_TEST_SUITE_P(Lists, CompactClaims,
                         testing::Values(RandomList{1, true, false}, RandomList{2, true, true},
                                         RandomList{3, false, false}, RandomList{4, false, true}));
