// --keep-folders end to end: a comic's chapters in the files written, the
// report, the manifest and a listing, beside a package whose folders are not
// kept; and a journal that tells the option apart when resuming.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "CliProgram.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using glimmer::test::ProgramRun;
using glimmer::test::RunCli;
using Files = std::map<std::string, std::string>;

// Each test gets its own temporary folder, where "in" holds one document with chapter folders and
// one without. "out" is left uncreated on purpose, so its absence after a run proves that nothing
// was written.
class KeepFoldersCli : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "in");
        for (const char* name : {"harbour-comic.cbz", "field-report.docx"})
            fs::copy_file(fs::path(GLIMMERDOC_SAMPLES) / name, dir.path() / "in" / name);
    }
    // Gives the full path as the program prints it. An empty argument yields the output folder
    // itself with a trailing slash, which is what the shell's cd below gets.
    std::string Out(const std::string& relative) const { return (dir.path() / "out" / relative).string(); }
    glimmer::test::TempDir dir;
};

TEST_F(KeepFoldersCli, TheReportTheManifestAndAListingGiveTheKeptPaths) {
    // With folders kept, numbering restarts in each chapter, so ch2 begins at 001 again. The
    // folder is what keeps its first picture apart from that of ch1.
    const std::vector<std::string> kept = {"ch1/harbour-comic.cbz-001.jpg", "ch1/harbour-comic.cbz-002.jpg",
                                           "ch2/harbour-comic.cbz-001.jpg"};
    const std::vector<std::string> flat = {"field-report.docx-image1.jpeg", "field-report.docx-image2.png"};

    // The listing has to come before the real run, because the check for a missing "out" would
    // mean nothing afterwards.
    const ProgramRun listing = RunCli({"--list", "--keep-folders", "-o", dir / "out", dir / "in"});
    ASSERT_EQ(listing.exitCode, 0) << listing.err;
    EXPECT_FALSE(fs::exists(dir / "out")) << "a listing writes nothing";
    for (const std::string& path : kept) EXPECT_NE(listing.out.find(Out(path)), std::string::npos) << listing.out;

    const ProgramRun run = RunCli({"--json", "--keep-folders", "--manifest", dir / "out/SHA256SUMS", "-o",
                                   dir / "out", dir / "in"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    ASSERT_EQ(report["documents"].size(), 2u);
    // The indexes rely on the order of the report: field-report.docx comes before
    // harbour-comic.cbz, although SetUp copies them the other way round.
    const nlohmann::json& docx = report["documents"][0];
    const nlohmann::json& comic = report["documents"][1];
    EXPECT_EQ(comic["files"], nlohmann::json({Out(kept[0]), Out(kept[1]), Out(kept[2])}));
    EXPECT_EQ(comic["pictures"][2]["path"], Out(kept[2]));
    EXPECT_EQ(docx["files"], nlohmann::json({Out(flat[0]), Out(flat[1])}));
    EXPECT_EQ(report["documents"][1]["status"], "ok");

    const std::string manifest = glimmer::test::ReadFile(dir / "out/SHA256SUMS");
    // The two spaces before and the line feed after pin the whole path, so an absolute path or a
    // longer name ending the same way would not match.
    for (const std::string& path : kept) EXPECT_NE(manifest.find("  " + path + "\n"), std::string::npos) << manifest;
    // sha256sum looks up relative names from the current folder, hence the cd first. The path
    // stands in single quotes, so a quote in the temporary folder's name would break the command.
    const ProgramRun check =
        glimmer::test::RunProgram("/bin/sh", {"-c", "cd '" + Out("") + "' && sha256sum -c --quiet SHA256SUMS"});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

// The journal keeps the option with the run's: the same options resume, and
// a run without it does the documents again into their flat names.
TEST_F(KeepFoldersCli, AJournalTellsTheOptionApart) {
    const std::string journal = dir / "journal";
    const std::vector<std::string> args = {"--keep-folders", "--journal", journal, "-o", dir / "out",
                                           dir / "in/harbour-comic.cbz"};
    ASSERT_EQ(RunCli(args).exitCode, 0);
    const std::vector<nlohmann::json> records = glimmer::test::JsonRecords(glimmer::test::ReadFile(journal));
    // Stops here on an empty journal, since records[0] below would then be undefined behaviour.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0]["options"]["keep_folders"], true) << records[0].dump();

    std::vector<std::string> resume = args;
    resume.push_back("--resume");
    const ProgramRun resumed = RunCli(resume);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    // Exit code 0 alone would not show a resume, as doing the document again succeeds too; the
    // skip message tells the two apart.
    EXPECT_NE(resumed.out.find("1 document skipped"), std::string::npos) << resumed.out;

    const ProgramRun flat =
        RunCli({"--journal", journal, "--resume", "-o", dir / "out", dir / "in/harbour-comic.cbz"});
    EXPECT_EQ(flat.exitCode, 0) << flat.err;
    // Without folders both chapters want harbour-comic.cbz-001.jpg, so the second gets "-2". No
    // earlier run writes that name, so it proves the document was done again.
    EXPECT_TRUE(fs::exists(Out("harbour-comic.cbz-001-2.jpg"))) << flat.out;
    EXPECT_TRUE(fs::exists(Out("ch2/harbour-comic.cbz-001.jpg")));
}

TEST_F(KeepFoldersCli, HelpNamesTheOption) {
    const ProgramRun help = RunCli({"--help"});
    EXPECT_NE(help.out.find("--keep-folders"), std::string::npos) << help.out;
}

}  // namespace
