// Lists of paths (--files-from): one a line, or NUL-separated with -0 as
// find -print0 writes them. A list read by lines cannot carry a control
// character; such a list is a usage error before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "CliProgram.h"
#include "DocumentGathering.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using glimmer::cli::PathList;
using glimmer::cli::ReadPathList;
using namespace std::string_literals;

using glimmer::test::ProgramRun;
using glimmer::test::RunCli;

// Every file below folder with its bytes, by relative path.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    // The map orders entries by name, so two folders compare equal whatever order they were listed
    // in, and a difference in either names or bytes shows.
    std::map<std::string, std::string> contents;
    for (const std::string& name : glimmer::test::ListFolder(folder, true))
        contents[name] = glimmer::test::ReadFile(folder / name);
    return contents;
}

// The samples folder starts with four entries at its top level: three documents and the folder
// "more". The tests below count on these numbers.
class PathListCli : public testing::Test {
protected:
    void SetUp() override {
        // A copy of the samples, one of them under a name with a line feed,
        // which only a NUL-separated list can carry.
        fs::create_directories(dir / "samples/more");
        for (const char* name : {"field-report.docx", "travel-notes.odt", "harbour-comic.cbz"})
            fs::copy_file(fs::path(GLIMMERDOC_SAMPLES) / name, dir / ("samples/" + std::string(name)));
        // Read by lines, this name would fall apart into "new" and "story.epub". Lying one folder
        // deeper, it is also found only if find descends.
        fs::copy_file(fs::path(GLIMMERDOC_SAMPLES) / "story.epub", dir / "samples/more/new\nstory.epub");
    }
    glimmer::test::TempDir dir;
};

TEST_F(PathListCli, AFindPrint0ListWritesWhatTheSamePathsOnTheCommandLineWrite) {
    glimmer::test::ProgramRun found =
        glimmer::test::RunProgram("/usr/bin/find", {dir / "samples", "-type", "f", "-print0"});
    ASSERT_EQ(found.exitCode, 0) << found.err;
    std::vector<std::string> paths;
    std::istringstream items(found.out);
    // Each item ends with a NUL, so splitting at NUL leaves no empty item after the last one.
    for (std::string item; std::getline(items, item, '\0');) paths.push_back(item);
    ASSERT_EQ(paths.size(), 4u);

    // The output of find goes to standard input byte for byte, NULs included, and the second run
    // names the same paths in the same order. Order matters because the printed text is compared
    // as a whole.
    ProgramRun listed = RunCli({"-0", "--files-from", "-", "-o", dir / "listed"}, found.out);
    std::vector<std::string> args = {"-o", dir / "named"};
    args.insert(args.end(), paths.begin(), paths.end());
    ProgramRun named = RunCli(args, "");
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    ASSERT_EQ(named.exitCode, 0) << named.err;
    // The two runs write to different folders, so this holds only while the normal output does not
    // name the output folder.
    EXPECT_EQ(listed.out, named.out);
    EXPECT_EQ(listed.err, "");
    const auto written = Contents(dir / "listed");
    EXPECT_EQ(written.size(), 8u);
    EXPECT_EQ(written, Contents(dir / "named"));
    // The line feed of the document's name is carried unchanged into the names of its pictures.
    EXPECT_EQ(written.count("new\nstory.epub-image0001.jpg"), 1u);
}

TEST_F(PathListCli, ControlCharactersInALineListAreAUsageErrorAndNothingIsWritten) {
    const std::string epub = dir / "samples/story.epub";
    fs::copy_file(fs::path(GLIMMERDOC_SAMPLES) / "story.epub", epub);
    // The next run has no -o, so anything it wrote could land among the documents. The bytes are
    // kept to show that the e-book named in the list was not overwritten.
    const std::string before = glimmer::test::ReadFile(epub);
    const std::string report = dir / "samples/field-report.docx";
    // The list find -print0 gives, read by lines: the first NUL is on line 1.
    ProgramRun inPlace = RunCli({"--files-from", "-"}, epub + "\0"s + report + "\0"s);
    EXPECT_EQ(inPlace.exitCode, 2);
    EXPECT_EQ(inPlace.out, "");
    EXPECT_NE(inPlace.err.find("glimmerdoc-cli: standard input: line 1 holds a NUL character"), std::string::npos)
        << inPlace.err;
    EXPECT_NE(inPlace.err.find("with -0"), std::string::npos) << inPlace.err;
    EXPECT_EQ(glimmer::test::ReadFile(epub), before) << "the e-book must not become a picture";
    // Five entries are the three documents from SetUp, the folder "more" and the story.epub copied
    // above.
    EXPECT_EQ(glimmer::test::ListFolder(dir / "samples").size(), 5u) << "nothing written beside the documents";

    const std::string list = dir / "list.txt";
    glimmer::test::WriteFile(list, report + "\n\n" + epub + "\n" + dir.str() + "/samples/\033[2Jx.cbz\n");
    ProgramRun fromFile = RunCli({"--files-from", list, "-o", dir / "out"}, "");
    EXPECT_EQ(fromFile.exitCode, 2);
    EXPECT_NE(fromFile.err.find(list + ": line 4 holds a control character (0x1b)"), std::string::npos)
        << fromFile.err;
    EXPECT_FALSE(fs::exists(dir / "out")) << "checked before the run starts";

    // -0 only says how a list is separated, so without --files-from it is refused even though a
    // valid document is named.
    ProgramRun noList = RunCli({"-0", "-o", dir / "out", report}, "");
    EXPECT_EQ(noList.exitCode, 2);
    EXPECT_NE(noList.err.find("name the list with --files-from"), std::string::npos) << noList.err;
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// A badLine of 0 means the list is good, as lines count from 1. badCharacter cannot tell this,
// being 0 both for a good list and for a NUL found. A bad list gives no paths at all, not even
// those from the good lines before.
TEST(ReadPathList, LinesOrNulSeparatedItems) {
    struct Case {
        const char* name;
        std::string text;
        bool nulSeparated;
        std::vector<std::string> paths;
        std::size_t badLine;
        unsigned char badCharacter;
    };
    // In the first case the carriage return before each line feed is dropped and blank lines are
    // skipped, but the spaces around " b .odt " stay. With NUL separation only the empty item
    // between two NULs is dropped, while " " counts as a path. The s suffix is needed where the
    // text holds a NUL, as a plain literal would be cut off there.
    const std::vector<Case> cases = {
        {"BlankLinesAndCrLfAsToday", "a.docx\r\n\n \t\r\n b .odt \n", false, {"a.docx", " b .odt "}, 0, 0},
        {"LastLineWithoutLineEnd", "a.docx\nb.epub", false, {"a.docx", "b.epub"}, 0, 0},
        {"NulOnTheSecondLine", "a.docx\nb.epub\0c.cbz\0"s, false, {}, 2, 0},
        {"EscapeAfterABlankLine", "a.docx\n\n\x1b[1mb.epub\n", false, {}, 3, 0x1b},
        {"CarriageReturnInside", "a\rb.docx\n", false, {}, 1, '\r'},
        {"TabInsideAName", "a\tb.docx\n", false, {}, 1, '\t'},
        {"Delete", "a\x7f.docx\n", false, {}, 1, 0x7f},
        {"NulItemsTakeEveryByte", "a b\n.docx\0\0 \0\x1b.cbz"s, true, {"a b\n.docx", " ", "\x1b.cbz"}, 0, 0},
        {"NulItemsWithoutAnyNul", "a.docx\n", true, {"a.docx\n"}, 0, 0},
        {"EmptyInput", "", true, {}, 0, 0},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        PathList list = ReadPathList(in, c.nulSeparated);
        EXPECT_EQ(list.paths, c.paths) << c.name;
        EXPECT_EQ(list.badLine, c.badLine) << c.name;
        EXPECT_EQ(list.badCharacter, c.badCharacter) << c.name;
    }
}

}  // namespace
