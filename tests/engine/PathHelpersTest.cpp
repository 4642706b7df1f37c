/*
 * Checks how the path helpers cut strings and how they treat a real file system. The helpers that
 * turn one string into another are run from a table by a single parameterised test. Folder
 * creation and short paths are tried on files and folders made in temporary folders, and failures
 * must arrive as std::system_error.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "PathHelpers.h"
#include "TestSupport.h"

using namespace glimmer;

namespace {

struct StringCase {
    // Goes into the failure message, since a function pointer has no name to print.
    const char* name;
    std::string (*function)(const std::string&);
    std::string input;
    std::string expected;
};

class StringHelpers : public testing::TestWithParam<StringCase> {};

TEST_P(StringHelpers, CutsAtTheLastSlashAndDot) {
    const StringCase& c = GetParam();
    EXPECT_EQ(c.function(c.input), c.expected) << c.name << "(" << c.input << ")";
}

// A dot counts only after the last slash, so /x.y/name gives name. A slash at index 0 is no cut
// for GetBaseName and GetFileName: /file.txt gives /file and /pic.gif stays whole, while
// GetDisplayName drops the slash. For a path ending in a slash, GetParentFolder returns it
// unchanged and GetContainingFolder goes one level up, from /docs/sub/ to /docs/.
INSTANTIATE_TEST_SUITE_P(
    Table, StringHelpers,
    testing::Values(StringCase{"GetParentFolder", GetParentFolder, "/docs/a.docx", "/docs/"},
                    StringCase{"GetParentFolder", GetParentFolder, "/docs/", "/docs/"},
                    StringCase{"GetParentFolder", GetParentFolder, "a.docx", ""},
                    StringCase{"GetParentFolder", GetParentFolder, "/a.docx", "/"},
                    StringCase{"GetContainingFolder", GetContainingFolder, "/docs/sub/", "/docs/"},
                    StringCase{"GetContainingFolder", GetContainingFolder, "/docs/a.docx", "/docs/"},
                    StringCase{"GetContainingFolder", GetContainingFolder, "/", ""},
                    StringCase{"GetBaseName", GetBaseName, "report", "report"},
                    StringCase{"GetBaseName", GetBaseName, "report.docx", "report"},
                    StringCase{"GetBaseName", GetBaseName, "my.report", "my"},
                    StringCase{"GetBaseName", GetBaseName, "/x/photo.album.jpg", "photo.album"},
                    StringCase{"GetBaseName", GetBaseName, ".notes", ""},
                    StringCase{"GetBaseName", GetBaseName, "/file.txt", "/file"},
                    StringCase{"GetBaseName", GetBaseName, "/x.y/name", "name"},
                    StringCase{"GetFileName", GetFileName, "/tmp/a/pic.gif", "pic.gif"},
                    StringCase{"GetFileName", GetFileName, "/pic.gif", "/pic.gif"},
                    StringCase{"GetFileName", GetFileName, "pic.gif", "pic.gif"},
                    StringCase{"GetDisplayName", GetDisplayName, "/pic.gif", "pic.gif"},
                    StringCase{"LastFourLower", LastFourLower, "REPORT.DOC", ".doc"},
                    StringCase{"LastFourLower", LastFourLower, "ab", "ab"}));

TEST(CreateFolderTree, CreatesMissingParentsTopDownAndLeavesExistingFolders) {
    test::TempDir dir;
    std::string deep = dir / "out/a/b";
    CreateFolderTree(deep);
    EXPECT_TRUE(FolderExists(deep));
    // A second call on the same path must succeed, and so must one with a trailing slash.
    EXPECT_NO_THROW(CreateFolderTree(deep));
    EXPECT_NO_THROW(CreateFolderTree(dir / "out/a/"));
}

TEST(CreateFolderTree, FailsWithAFileInTheWayOrNoPermission) {
    test::TempDir dir;
    test::WriteFile(dir / "file", "x");
    EXPECT_THROW(CreateFolderTree(dir / "file/sub"), std::system_error);
    // The path exists already, but as a file, which must not pass for an existing folder.
    EXPECT_THROW(CreateFolderTree(dir / "file"), std::system_error);
    // Root is not held back by mode 0500, so for root the expected exception would not come.
    if (::geteuid() != 0) {
        ::mkdir((dir / "locked").c_str(), 0500);
        EXPECT_THROW(CreateFolderTree(dir / "locked/sub"), std::system_error);
    }
    EXPECT_THROW(CreateFolderTree("relative-without-ancestor/x"), std::system_error);
}

TEST(GetShortPath, IsThePathItselfWhenSomethingIsThereAndEmptyOtherwise) {
    test::TempDir dir;
    test::WriteFile(dir / "with blank.swf", "x");
    EXPECT_EQ(GetShortPath(dir / "with blank.swf"), dir / "with blank.swf");
    EXPECT_EQ(GetShortPath(dir / "missing.swf"), "");
    EXPECT_EQ(GetShortPath(""), "");
}

}  // namespace
