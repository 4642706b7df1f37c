/*
 * Tests a list of strings that carries a selection flag per item, and the folder walk that fills
 * such a list. The list tests pin growth, lookup, removal and sorting; the walk tests build small
 * trees in a temporary folder and compare the paths collected. Texts reads a list back in index
 * order, so those comparisons check order as well as content.
 */
#include <gtest/gtest.h>

#include "FolderLister.h"
#include "ListEmu.h"
#include "TestSupport.h"

using namespace glimmer;

namespace {

std::vector<std::string> Texts(const ListEmu& list) {
    std::vector<std::string> texts;
    for (std::int32_t i = 0; i < list.ListCount(); ++i) texts.push_back(list.List(i));
    return texts;
}

TEST(ListEmu, GrowsInBlocksOfAHundred) {
    ListEmu list;
    for (int i = 0; i < 100; ++i) list.AddItem("item" + std::to_string(i));
    EXPECT_EQ(list.Capacity(), 100);
    list.AddItem("last");
    EXPECT_EQ(list.Capacity(), 200);
    EXPECT_EQ(list.ListCount(), 101);
    EXPECT_EQ(list.List(100), "last");
    // Index 200 equals the capacity and lies well past the count of 101; what List does for 101 to
    // 199 is not pinned here.
    EXPECT_THROW(list.List(200), std::out_of_range);
    EXPECT_THROW(list.List(-1), std::out_of_range);
    list.Clear();
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_THROW(list.List(0), std::out_of_range);
}

TEST(ListEmu, FindIsExactAndGivesTheFirstMatch) {
    ListEmu list;
    for (const char* t : {"image", "b", "image"}) list.AddItem(t);
    EXPECT_EQ(list.Find("Image"), -1);
    EXPECT_EQ(list.Find("image"), 0);
    EXPECT_EQ(list.Find("b"), 1);
}

TEST(ListEmu, RemoveItemMovesLaterItemsForward) {
    ListEmu list;
    for (const char* t : {"a", "b", "c"}) list.AddItem(t);
    // The flag must travel with "c" from index 2 to index 1. Slot 2 is then free, and "d", which
    // takes it, must not inherit the old flag.
    list.setSelected(2, true);
    list.RemoveItem(1);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(list.Selected(1));
    list.AddItem("d");
    EXPECT_FALSE(list.Selected(2)) << "a new item starts unselected";
}

TEST(ListEmu, ShellSortsAreCaseInsensitive) {
    ListEmu list;
    for (const char* t : {"b", "A", "c"}) list.AddItem(t);
    list.ShellSort();
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"A", "b", "c"}));
    list.ShellSort_Descending();
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"c", "b", "A"}));

    ListEmu many;
    // 7 and 50 share no factor, so i * 7 % 50 gives each of 0 to 49 once, out of order: 50 gives
    // n1000, 49 gives n1043. Four digits throughout make text order equal numeric order.
    for (int i = 50; i > 0; --i) many.AddItem("n" + std::to_string(1000 + i * 7 % 50));
    many.ShellSort();
    auto texts = Texts(many);
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));

    ListEmu one;
    one.AddItem("x");
    one.ShellSort();
    one.ShellSort_Descending();
    EXPECT_EQ(Texts(one), (std::vector<std::string>{"x"}));
}

TEST(RecursiveGetFolderContent, ListsDepthFirstWithoutHiddenFiles) {
    test::TempDir dir;
    test::WriteFile(dir / "t/a.gif", "1");
    test::WriteFile(dir / "t/.hidden.png", "1");
    test::WriteFile(dir / "t/sub/b.png", "1");
    test::WriteFile(dir / "t/sub/deep/c.jpg", "1");
    test::WriteFile(dir / "t/.secret/d.png", "1");
    std::string t = dir / "t";

    ListEmu files;
    RecursiveGetFolderContent(t, files, true, false, true);
    EXPECT_EQ(Texts(files), (std::vector<std::string>{t + "/a.gif", t + "/sub/b.png", t + "/sub/deep/c.jpg"}));

    // Only the second flag differs from the run above; it adds the folders, each ahead of its
    // contents.
    ListEmu both;
    RecursiveGetFolderContent(t, both, true, true, true);
    EXPECT_EQ(Texts(both), (std::vector<std::string>{t + "/a.gif", t + "/sub", t + "/sub/b.png", t + "/sub/deep",
                                                     t + "/sub/deep/c.jpg"}));

    ListEmu flat;
    RecursiveGetFolderContent(t + "/", flat, true, false, false);
    EXPECT_EQ(Texts(flat), (std::vector<std::string>{t + "/a.gif"}));
}

TEST(RecursiveGetFolderContent, IgnoresMissingFoldersAndLinkLoops) {
    test::TempDir dir;
    ListEmu list;
    // The walk adds to the list it is given, so an earlier item must survive.
    list.AddItem("kept");
    RecursiveGetFolderContent(dir / "missing", list, true, true, true);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"kept"}));

    test::WriteFile(dir / "loop/a.png", "1");
    // The link points back at its own parent; following it would list a.png again under
    // loop/again.
    std::filesystem::create_directory_symlink(dir / "loop", dir / "loop/again");
    ListEmu looped;
    RecursiveGetFolderContent(dir / "loop", looped, true, false, true);
    EXPECT_EQ(Texts(looped), (std::vector<std::string>{dir / "loop/a.png"}));
}

}  // namespace
