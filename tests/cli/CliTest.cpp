#include <gtest/gtest.h>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "CliRun.h"
#include "TestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using glimmer::test::ListFolder;
using glimmer::test::TempDir;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built executable with an argument vector (no shell involved).
Outcome RunProgram(const std::vector<std::string>& args, const std::string& stdinText = "") {
    TempDir io;
    glimmer::test::WriteFile(io / "in", stdinText);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (io / "in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> argv = {GLIMMERDOC_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    Outcome outcome;
    if (posix_spawn(&pid, GLIMMERDOC_CLI, &actions, nullptr, raw.data(), environ) != 0) return outcome;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = glimmer::test::ReadFile(io / "out");
    outcome.err = glimmer::test::ReadFile(io / "err");
    return outcome;
}

class CliTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"field-report.docx", "travel-notes.odt", "story.epub", "harbour-comic.cbz"})
            fs::copy_file(fs::path(GLIMMERDOC_SAMPLES) / name, fs::path(dir / "in") / name,
                          fs::copy_options::none);
    }
    TempDir dir;
    bool made = fs::create_directories(dir / "in");
};

TEST_F(CliTest, ExtractsAFolderOfRealDocumentsWithLogLinesAndHeadline) {
    Outcome r = RunProgram({"-o", dir / "out", dir / "in"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "[field-report.docx] 2 images extracted!\n"
              "[harbour-comic.cbz] 3 images extracted!\n"
              "[story.epub] 2 images extracted!\n"
              "[travel-notes.odt] 1 image extracted!\n"
              "8 images extracted from 4 documents!\n");
    EXPECT_EQ(ListFolder(dir / "out").size(), 8u);
    EXPECT_TRUE(fs::exists(dir / "out/harbour-comic.cbz-001-2.jpg"));
}

TEST_F(CliTest, JsonReportAndFolderPerDocument) {
    Outcome r = RunProgram({"--json", "-f", "-j", "2", "-o", dir / "out", dir / "in/story.epub",
                            dir / "in/field-report.docx"});
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json report = nlohmann::json::parse(r.out);
    ASSERT_EQ(report["documents"].size(), 2u);
    EXPECT_EQ(report["documents"][0]["path"], dir / "in/story.epub") << "inputs keep their order";
    EXPECT_EQ(report["documents"][0]["base_name"], "story.epub");
    EXPECT_EQ(report["documents"][0]["image_count"], 2);
    EXPECT_EQ(report["documents"][1]["files"][0], dir / "out/field-report/image1.jpeg");
    EXPECT_EQ(report["totals"]["images"], 4);
    EXPECT_EQ(report["headline"], "4 images extracted from 2 documents!");
    for (const auto& doc : report["documents"])
        for (const auto& file : doc["files"]) EXPECT_TRUE(fs::exists(file.get<std::string>())) << file;
}

TEST_F(CliTest, ExitStatusOneWhenADocumentFailsAndTheRunGoesOn) {
    // The output folder of the first document is a file: its job fails.
    glimmer::test::WriteFile(dir / "blocked", "x");
    fs::create_directories(dir / "second");
    fs::copy_file(dir / "in/story.epub", dir / "second/story.epub");
    Outcome r = RunProgram({"-f", "-o", dir / "blocked", dir / "in/field-report.docx"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "[field-report.docx] A program error occurred...\nA program error occurred...\n");
    EXPECT_NE(r.err.find("field-report.docx"), std::string::npos) << r.err;

    Outcome two = RunProgram({"-o", dir / "out", dir / "in/field-report.docx", dir / "second/story.epub"});
    EXPECT_EQ(two.status, 0);
}

TEST_F(CliTest, UsageErrorsExitWithTwoAndAClearMessage) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{{{}, "no document or folder given"},
                                           {{"--bogus", "x"}, "bogus"},
                                           {{dir / "nothing-here.docx"}, "no such file or folder"},
                                           {{"-j", "0", dir / "in"}, "jobs"}}) {
        Outcome r = RunProgram(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    Outcome help = RunProgram({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--files-from"), std::string::npos);
    Outcome version = RunProgram({"--version"});
    EXPECT_EQ(version.out, "glimmerdoc-cli 4.01\n");
}

TEST_F(CliTest, OddNamesAndPathListsFromStandardInput) {
    std::string odd = dir / "in/-x\" -o \"$HOME é.docx";
    fs::rename(dir / "in/field-report.docx", odd);
    Outcome r = RunProgram({"-q", "-o", dir / "out", "--", odd});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty()) << "quiet";
    EXPECT_EQ(ListFolder(dir / "out"),
              (std::vector<std::string>{"-x\" -o \"$HOME é.docx-image1.jpeg", "-x\" -o \"$HOME é.docx-image2.png"}));

    Outcome listed = RunProgram({"--files-from", "-", "-o", dir / "listed"},
                                odd + "\n\n" + (dir / "in/story.epub") + "\r\n");
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(ListFolder(dir / "listed").size(), 4u);
}

TEST_F(CliTest, DocumentsInTheirOwnFolderByDefault) {
    fs::current_path(dir.path());
    std::stringstream in, out, err;
    const char* argv[] = {"glimmerdoc-cli", "in/story.epub"};
    glimmer::cli::CliEnvironment env{in, out, err};
    EXPECT_EQ(glimmer::cli::RunCli(2, argv, env), 0) << err.str();
    EXPECT_EQ(out.str(), "[story.epub] 2 images extracted!\n2 images extracted!\n");
    EXPECT_TRUE(fs::exists(dir / "in/story.epub-image0001.jpg")) << "a relative path still means its own folder";
}

// Every route through the real tools: compiled help, Flash, legacy Office and
// FictionBook documents, beside a ZIP container.
class ToolRoutesCli : public testing::TestWithParam<bool> {
protected:
    static std::string Data(const std::string& name) { return std::string(GLIMMERDOC_TEST_DATA) + "/" + name; }
    TempDir dir;
};

TEST_P(ToolRoutesCli, ExtractsEveryKindWithItsNames) {
    const bool folderPerDocument = GetParam();
    std::vector<std::string> args = {"--json", "-o", dir / "out"};
    if (folderPerDocument) args.push_back("-f");
    for (const char* name : {"chm/manual.chm", "swf/DefineBitsLossless.swf", "swf/bitmapbuttons.swf",
                             "doc/lo-pictures.doc", "doc/lo-pictures.dot", "ppt/lo-pictures.pps",
                             "fb2/two-pictures.fb2", "doc/lo-empty.doc", "fb2/not-xml.fb2"})
        args.push_back(Data(name));
    Outcome r = RunProgram(args);
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json report = nlohmann::json::parse(r.out);
    std::vector<std::int64_t> counts;
    for (const auto& doc : report["documents"]) counts.push_back(doc["image_count"].get<std::int64_t>());
    EXPECT_EQ(counts, (std::vector<std::int64_t>{4, 1, 12, 4, 4, 4, 2, 0, 0}));
    EXPECT_EQ(report["documents"][7]["message"], "No images to extract...") << "a converter that writes nothing";
    EXPECT_EQ(report["documents"][8]["error"], false);
    // The damaged FictionBook gives no pictures, but the user learns why, on
    // standard error and in the report.
    ASSERT_EQ(report["documents"][8]["notes"].size(), 1u);
    EXPECT_NE(report["documents"][8]["notes"][0].get<std::string>().find("fb2toepub: "), std::string::npos);
    EXPECT_NE(r.err.find("not-xml.fb2: fb2toepub: "), std::string::npos) << r.err;

    // Where the formats keep pictures unchanged, the bytes are the ones put in.
    auto picture = [&](const std::string& document, const std::string& name) {
        std::string base = document.substr(0, document.rfind('.'));
        return folderPerDocument ? dir / ("out/" + base + "/" + name) : dir / ("out/" + document + "-" + name);
    };
    using glimmer::test::ReadFile;
    EXPECT_EQ(ReadFile(picture("manual.chm", "photo.jpg")), ReadFile(Data("chm/manual/photo.jpg")));
    EXPECT_EQ(ReadFile(picture("manual.chm", "logo.gif")), ReadFile(Data("chm/manual/images/logo.gif")));
    EXPECT_EQ(ReadFile(picture("manual.chm", "logo-2.gif")), ReadFile(Data("chm/manual/images/icons/logo.gif")));
    EXPECT_FALSE(fs::exists(picture("manual.chm", "scan.tif"))) << "TIFF is not taken from help files";
    EXPECT_TRUE(fs::exists(picture("DefineBitsLossless.swf", "1.png")));
    EXPECT_TRUE(fs::exists(picture("bitmapbuttons.swf", "5.jpg")));
    EXPECT_EQ(ReadFile(picture("lo-pictures.doc", "image1.jpeg")), ReadFile(Data("doc/lo-photo.jpg")));
    EXPECT_EQ(ReadFile(picture("lo-pictures.pps", "image1.jpeg")), ReadFile(Data("doc/lo-photo.jpg")));
    EXPECT_EQ(ReadFile(picture("two-pictures.fb2", "cover.jpg")), ReadFile(Data("fb2/pictures/cover.jpg")));
    EXPECT_EQ(ReadFile(picture("two-pictures.fb2", "diagram.png")), ReadFile(Data("fb2/pictures/diagram.png")));
    for (const auto& doc : report["documents"])
        for (const auto& file : doc["files"]) EXPECT_TRUE(fs::exists(file.get<std::string>())) << file;
}

INSTANTIATE_TEST_SUITE_P(FolderPerDocument, ToolRoutesCli, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
