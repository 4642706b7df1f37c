// Names with control characters on a terminal: the text output quotes them
// as ls does, so that a document's name cannot move the cursor, rewrite a
// line or forge one; to a pipe or a file the same output stays byte for
// byte. The terminal is the injected flag of CliEnvironment (what main sets
// from isatty).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "CliRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct NameCase {
    const char* name;
    std::string stem;    // of the document "<stem>.cbz"
    std::string quoted;  // "<stem>.cbz" as a terminal shows it
};

class TerminalNames : public testing::TestWithParam<NameCase> {
protected:
    struct Run {
        int status;
        std::string out;
        std::string err;
    };
    Run RunCli(std::vector<std::string> args, bool onTerminal) {
        std::stringstream in, out, err;
        std::vector<const char*> argv = {"glimmerdoc-cli"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        glimmer::cli::CliEnvironment env{in, out, err, onTerminal, nullptr, onTerminal};
        const int status = glimmer::cli::RunCli(static_cast<int>(argv.size()), argv.data(), env);
        return {status, out.str(), err.str()};
    }
    glimmer::test::TempDir dir;
};

TEST_P(TerminalNames, QuotedOnATerminalAndRawToAPipe) {
    const NameCase& c = GetParam();
    const std::string document = dir / (c.stem + ".cbz");
    glimmer::test::WriteZip(document, {{"page1.png", glimmer::test::PictureBytes("p")}});
    const std::string out = dir / "out";
    // A path is one name: it is quoted as a whole.
    const std::string inner = c.quoted.substr(1, c.quoted.size() - 6);  // without the quotes and ".cbz"
    const std::string shownPicture = "'" + out + "/" + inner + ".cbz-page1.png'";

    // -q: the progress bar, drawn on a terminal, would share err.
    Run terminal = RunCli({"-v", "-o", out, document}, true);
    ASSERT_EQ(terminal.status, 0) << terminal.err;
    EXPECT_EQ(terminal.out, "[" + c.quoted + "] 1 image extracted!\n  " + shownPicture + " <- page1.png (" + std::to_string(glimmer::test::PictureBytes("p").size()) +
                                " bytes)\n1 image extracted!\n");
    Run listed = RunCli({"--list", "-o", out, document}, true);
    EXPECT_NE(listed.out.find("[" + c.quoted + "] 1 image to extract\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("  " + shownPicture + "  page1.png"),
              std::string::npos)
        << listed.out;
    Run missing = RunCli({"-q", document, dir / (c.stem + ".gone")}, true);
    EXPECT_NE(missing.err.find("no such file or folder: '" + dir.str() + "/" + inner + ".gone'\n"),
              std::string::npos)
        << missing.err;
    for (const std::string* text : {&terminal.out, &listed.out, &missing.err})
        for (char ch : *text)
            EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << "a raw control character: " << *text;

    fs::remove_all(out);
    Run pipe = RunCli({"-v", "-o", out, document}, false);
    ASSERT_EQ(pipe.status, 0) << pipe.err;
    EXPECT_EQ(pipe.out, "[" + c.stem + ".cbz] 1 image extracted!\n  " + out + "/" + c.stem + ".cbz-page1.png <- page1.png (" +
                            std::to_string(glimmer::test::PictureBytes("p").size()) + " bytes)\n1 image extracted!\n");
    EXPECT_TRUE(fs::exists(out + "/" + c.stem + ".cbz-page1.png")) << "the file itself keeps its name";
}

INSTANTIATE_TEST_SUITE_P(
    ControlCharacters, TerminalNames,
    testing::Values(NameCase{"Escape", "a\033[2Jb", "'a'$'\\033''[2Jb.cbz'"},
                    NameCase{"CarriageReturn", "ok\rfake", "'ok'$'\\r''fake.cbz'"},
                    NameCase{"LineFeed", "one\n[two.cbz] 9 images extracted!", "'one'$'\\n''[two.cbz] 9 images extracted!.cbz'"},
                    NameCase{"Backspace", "ab\b\bxy", "'ab'$'\\b\\b''xy.cbz'"}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

}  // namespace
