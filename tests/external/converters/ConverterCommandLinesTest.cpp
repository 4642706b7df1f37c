/*
 * Checks the program, argument list and working folder that are built for the converter tools,
 * without starting any of them. A table pairs a builder call with the exact command expected, and
 * one parameterized test compares the two. A separate test covers relative paths, which have to be
 * absolute before a tool runs in its own folder.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ConverterCommandLines.h"

namespace fs = std::filesystem;
using namespace glimmer;

namespace {

struct CommandCase {
    const char* name;
    // Held as a function, so the command is built inside the running test and not while the table
    // is set up.
    std::function<ConsoleCommand()> build;
    ConsoleCommand expected;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// A document name made to break a command line that goes through a shell.
const std::string kHostile = "/home/u/My Docs/x\" -o \"/home/u/.bashrc $HOME.doc";

}  // namespace

class ConverterCommandLine : public ::testing::TestWithParam<CommandCase> {};

// Compares whole commands, so a file name with quotes and spaces has to remain one element of the
// argument list.
TEST_P(ConverterCommandLine, IsBuiltAsData) { EXPECT_EQ(GetParam().build(), GetParam().expected); }

// In these cases the working folder is the one that holds the tool. Fb2ToEpub takes its output
// path without "-o", and Hh takes the output folder before the document. That folder ends in
// exactly one slash: "/tmp/w/glmrtmp-3" gains one and "/tmp/w/glmrtmp/" keeps its own. A slash
// after the application folder is not doubled either.
INSTANTIATE_TEST_SUITE_P(
    Tools, ConverterCommandLine,
    ::testing::Values(
        CommandCase{
            "Doc2x",
            [] { return Doc2xCommand("/opt/gd", kHostile, "/tmp/w/glimmerdoc_tmp.docx"); },
            {"/opt/gd/b2x/doc2x", {kHostile, "-o", "/tmp/w/glimmerdoc_tmp.docx"}, "/opt/gd/b2x"}},
        CommandCase{
            "Ppt2x",
            [] { return Ppt2xCommand("/opt/gd", "/d/a.pps", "/tmp/w/glimmerdoc_tmp.pptx"); },
            {"/opt/gd/b2x/ppt2x", {"/d/a.pps", "-o", "/tmp/w/glimmerdoc_tmp.pptx"}, "/opt/gd/b2x"}},
        CommandCase{
            "Xls2x",
            [] { return Xls2xCommand("/opt/gd", "/d/book.xlt", "/tmp/w/glimmerdoc_tmp.xlsx"); },
            {"/opt/gd/b2x/xls2x", {"/d/book.xlt", "-o", "/tmp/w/glimmerdoc_tmp.xlsx"}, "/opt/gd/b2x"}},
        CommandCase{
            "Fb2ToEpub",
            [] { return Fb2ToEpubCommand("/opt/gd", "/d/book.fb2", "/tmp/w/glimmerdoc_tmp.epub"); },
            {"/opt/gd/fb2/fb2toepub",
             {"/d/book.fb2", "/tmp/w/glimmerdoc_tmp.epub"},
             "/opt/gd/fb2"}},
        CommandCase{
            "Hh",
            [] { return HhDecompileCommand("/opt/gd", "/tmp/w/glmrtmp-3", "/d/manual.chm"); },
            {"/opt/gd/chm/hh",
             {"-decompile", "-pictures", "/tmp/w/glmrtmp-3/", "/d/manual.chm"},
             "/opt/gd/chm"}},
        CommandCase{
            "HhFolderWithSlash",
            [] { return HhDecompileCommand("/opt/gd/", "/tmp/w/glmrtmp/", "/d/m.chm"); },
            {"/opt/gd/chm/hh", {"-decompile", "-pictures", "/tmp/w/glmrtmp/", "/d/m.chm"}, "/opt/gd/chm"}},
        CommandCase{"SwfListing",
                    [] { return SwfListingCommand("/opt/gd", kHostile); },
                    {"/opt/gd/SWFTools/swfextract", {kHostile}, "/opt/gd/SWFTools"}},
        CommandCase{"SwfPng",
                    [] {
                        // A single picture uses the lower-case option of its kind, here "-p", and
                        // the id follows as plain decimal text.
                        return SwfExtractionCommand("/opt/gd", SwfPictureKind::Png, 65535,
                                                    "/d/clip.swf", "/out/clip-65535.png");
                    },
                    {"/opt/gd/SWFTools/swfextract",
                     {"-p", "65535", "/d/clip.swf", "-o", "/out/clip-65535.png"},
                     "/opt/gd/SWFTools"}},
        CommandCase{"SwfJpeg",
                    [] {
                        // Id 0 is passed on like any other and is not treated as a missing id.
                        return SwfExtractionCommand("/opt/gd", SwfPictureKind::Jpeg, 0,
                                                    "/d/clip.swf", "/out/clip/0.jpg");
                    },
                    {"/opt/gd/SWFTools/swfextract",
                     {"-j", "0", "/d/clip.swf", "-o", "/out/clip/0.jpg"},
                     "/opt/gd/SWFTools"}},
        CommandCase{"SwfBatchAllPng",
                    [] {
                        // An empty id list means all pictures and becomes the word "all". The
                        // batch form uses the upper-case option and takes an output folder and a
                        // name prefix in place of one output file.
                        return SwfBatchExtractionCommand("/opt/gd", SwfPictureKind::Png, {},
                                                         "/d/clip.swf", "/out", "clip.swf-");
                    },
                    {"/opt/gd/SWFTools/swfextract",
                     {"-P", "all", "/d/clip.swf", "-d", "/out", "-n", "clip.swf-"},
                     "/opt/gd/SWFTools"}},
        // The ids in the order given; an empty prefix is still an argument.
        CommandCase{"SwfBatchListJpeg",
                    [] {
                        // The ids are joined by commas into one argument. They are neither sorted
                        // nor filtered, so 65535, 0, 7 becomes "65535,0,7".
                        return SwfBatchExtractionCommand("/opt/gd", SwfPictureKind::Jpeg,
                                                         {65535, 0, 7}, kHostile, "/out/clip", "");
                    },
                    {"/opt/gd/SWFTools/swfextract",
                     {"-J", "65535,0,7", kHostile, "-d", "/out/clip", "-n", ""},
                     "/opt/gd/SWFTools"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConverterCommandLines, RelativePathsBecomeAbsoluteSoNoneReadsAsAnOption) {
    const fs::path cwd = fs::current_path();
    // The file names begin with a dash on purpose. With the current folder in front, "-o.swf"
    // turns into a path that starts with a slash and can no longer be read as an option.
    ConsoleCommand c = SwfExtractionCommand("app", SwfPictureKind::Png, 4, "-o.swf", "-rf.png");
    // The application folder is made absolute too. The tool starts in another folder, where "app"
    // would point somewhere else.
    EXPECT_EQ(c.program, (cwd / "app/SWFTools/swfextract").string());
    EXPECT_EQ(c.workingFolder, (cwd / "app/SWFTools").string());
    EXPECT_EQ(c.arguments, (std::vector<std::string>{"-p", "4", (cwd / "-o.swf").string(), "-o",
                                                     (cwd / "-rf.png").string()}));
    ConsoleCommand batch =
        SwfBatchExtractionCommand("app", SwfPictureKind::Jpeg, {4}, "-o.swf", "-d", "-n");
    // The output folder "-d" is a path and is made absolute, while the prefix "-n" is only part of
    // a file name and stays as given. Hence "-n" appears twice at the end, first as the option and
    // then as its value.
    EXPECT_EQ(batch.arguments, (std::vector<std::string>{"-J", "4", (cwd / "-o.swf").string(), "-d",
                                                         (cwd / "-d").string(), "-n", "-n"}));
}
