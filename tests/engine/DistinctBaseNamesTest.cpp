// The run's naming rule: which base names the batch job builder gives, and
// where placement puts the pictures of names that are no file name.
#include <gtest/gtest.h>

#include <filesystem>

#include "DistinctBaseNames.h"
#include "ExtractionJob.h"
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
