/*
 * Checks ListFolderContent against small trees built in a temporary folder. The first test runs
 * one tree through several FolderListing settings and compares whole vectors, so order counts as
 * much as content. The second covers a missing folder and symbolic links.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FolderLister.h"
#include "TestSupport.h"

using namespace glimmer;

namespace {

TEST(FolderLister, ListsDepthFirstInNameOrderAsAsked) {
    test::TempDir dir;
    // Written before a.gif, so that creation order differs from the name order expected.
    test::WriteFile(dir / "t/b.gif", "1");
    test::WriteFile(dir / "t/a.gif", "1");
    test::WriteFile(dir / "t/.hidden.png", "1");
    test::WriteFile(dir / "t/sub/b.png", "1");
    test::WriteFile(dir / "t/sub/deep/c.jpg", "1");
    test::WriteFile(dir / "t/.secret/d.png", "1");
    const std::string t = dir / "t";

    struct Case {
        const char* what;
        std::string folder;
        FolderListing listing;
        std::vector<std::string> expected;
    };
    // The four flags are files, folders, recursion and hidden names. A folder's own files precede
    // its subfolders, so with hidden names .secret/d.png follows b.gif, though sorting whole paths
    // would put it before a.gif.
    const Case cases[] = {
        {"files, recursing", t, {true, false, true, false},
         {t + "/a.gif", t + "/b.gif", t + "/sub/b.png", t + "/sub/deep/c.jpg"}},
        {"files and folders", t, {true, true, true, false},
         {t + "/a.gif", t + "/b.gif", t + "/sub", t + "/sub/b.png", t + "/sub/deep", t + "/sub/deep/c.jpg"}},
        {"folders only", t, {false, true, true, false}, {t + "/sub", t + "/sub/deep"}},
        {"one level, a trailing slash", t + "/", {true, false, false, false}, {t + "/a.gif", t + "/b.gif"}},
        {"hidden names too", t, {true, false, true, true},
         {t + "/.hidden.png", t + "/a.gif", t + "/b.gif", t + "/.secret/d.png", t + "/sub/b.png",
          t + "/sub/deep/c.jpg"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ListFolderContent(c.folder, c.listing), c.expected) << c.what;
}

TEST(FolderLister, MissingFoldersGiveNothingAndLinksToFoldersAreNotFollowed) {
    test::TempDir dir;
    EXPECT_TRUE(ListFolderContent(dir / "missing", FolderListing{true, true, true, true}).empty());

    test::WriteFile(dir / "loop/a.png", "1");
    // This link points back to its own parent, so following it would list a.png again under
    // loop/again. Folders are asked for below, so its absence shows that it isn't listed either.
    std::filesystem::create_directory_symlink(dir / "loop", dir / "loop/again");
    std::filesystem::create_symlink(dir / "loop/a.png", dir / "loop/link.png");
    std::filesystem::create_symlink(dir / "loop/gone.png", dir / "loop/dangling.png");
    EXPECT_EQ(ListFolderContent(dir / "loop", FolderListing{true, true, true, false}),
              (std::vector<std::string>{dir / "loop/a.png", dir / "loop/link.png"}))
        << "a link to a file counts as that file; a dangling link and a link to a folder do not";
}

}  // namespace
