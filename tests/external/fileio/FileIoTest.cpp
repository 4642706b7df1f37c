/*
 * Checks how files reach their final names and which names are accepted from outside. A file is
 * written under a temporary name beside its target and takes the target's name only on commit;
 * dropped before that, it leaves nothing behind. Each test works in a temporary folder and lists
 * it afterwards, so leftovers show as well as wrong content.
 */
#include <gtest/gtest.h>

#include "AtomicFile.h"
#include "SafeName.h"
#include "TestSupport.h"

using namespace glimmer;

namespace {

TEST(AtomicFile, TheFinalNameOnlyEverShowsCompleteContent) {
    test::TempDir dir;
    test::WriteFile(dir / "pic.png", "old");
    {
        AtomicFile file(dir / "pic.png");
        file.write("new content");
        EXPECT_EQ(test::ReadFile(dir / "pic.png"), "old") << "not visible before commit";
        // The old picture and the temporary file beside it.
        EXPECT_EQ(test::ListFolder(dir.path()).size(), 2u);
        file.commit();
    }
    EXPECT_EQ(test::ReadFile(dir / "pic.png"), "new content");
    {
        AtomicFile abandoned(dir / "pic.png");
        abandoned.write("half");
    }
    EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"pic.png"}))
        << "an abandoned write leaves no temporary file";
    EXPECT_EQ(test::ReadFile(dir / "pic.png"), "new content");
}

TEST(AtomicFile, CommitIfAbsentNeverReplaces) {
    test::TempDir dir;
    test::WriteFile(dir / "taken", "mine");
    AtomicFile file(dir / "taken");
    file.write("theirs");
    // Refused because the name is taken. The listing below shows the temporary file gone while the
    // object still lives.
    EXPECT_FALSE(file.commitIfAbsent());
    EXPECT_EQ(test::ReadFile(dir / "taken"), "mine");
    EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"taken"}));
    // The constructor itself throws, before a write or a commit.
    EXPECT_THROW(AtomicFile(dir / "missing-folder/x"), std::system_error);
}

TEST(MoveFileNoReplace, MovesOrKeepsTheSource) {
    test::TempDir dir;
    test::WriteFile(dir / "a", "a");
    test::WriteFile(dir / "b", "b");
    EXPECT_FALSE(MoveFileNoReplace(dir / "a", dir / "b"));
    EXPECT_EQ(test::ReadFile(dir / "b"), "b");
    EXPECT_TRUE(MoveFileNoReplace(dir / "a", dir / "c"));
    EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"b", "c"}));
}

TEST(SafeName, NamesFromDocumentsCannotLeaveTheFolder) {
    for (const char* bad : {"", ".", "..", "a/b", "/abs"}) EXPECT_FALSE(IsSafeFileName(bad)) << bad;
    // The length keeps the NUL and what follows; cut at the NUL, the name would be a harmless "a".
    EXPECT_FALSE(IsSafeFileName(std::string("a\0b", 3)));
    for (const char* good : {"a.png", "..a", "a..", ".hidden", "a b\\c"}) EXPECT_TRUE(IsSafeFileName(good)) << good;

    struct Case {
        const char* in;
        std::optional<std::string> out;
    };
    // Empty parts are dropped, so "a//b.png" becomes "a/b.png", but a "." or ".." part refuses the
    // whole path.
    for (const Case& c : std::vector<Case>{{"images/logo.gif", "images/logo.gif"},
                                           {"a//b/./c.png", std::nullopt},
                                           {"a//b.png", "a/b.png"},
                                           {"../x.png", std::nullopt},
                                           {"a/../../x.png", std::nullopt},
                                           {"/etc/passwd", std::nullopt},
                                           {"", std::nullopt},
                                           {"a/", "a"}})
        EXPECT_EQ(SafeRelativePath(c.in), c.out) << c.in;
}

}  // namespace
