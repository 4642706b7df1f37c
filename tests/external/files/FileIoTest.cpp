#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "EmergencyCleanup.h"
#include "OriginAttribute.h"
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
    EXPECT_FALSE(file.commitIfAbsent());
    EXPECT_EQ(test::ReadFile(dir / "taken"), "mine");
    EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"taken"}));
    EXPECT_THROW(AtomicFile(dir / "missing-folder/x"), std::system_error);
}

// A placer that records what it was given and renames within the folder.
class RecordingPlacer : public FilePlacer {
public:
    explicit RecordingPlacer(int folderFd, bool fail = false) : folderFd_(folderFd), fail_(fail) {}
    void Seal(int fd) override {
        struct stat st {};
        sealedBytes = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    }
    std::filesystem::path Place(int fromFd, const std::string& name) override {
        if (fail_) throw std::system_error(EIO, std::generic_category(), "refused");
        if (::renameat(fromFd, name.c_str(), folderFd_, "placed") != 0)
            throw std::system_error(errno, std::generic_category(), "rename");
        return "placed";
    }
    long sealedBytes = -2;

private:
    int folderFd_;
    bool fail_;
};

// Written relative to a folder held open, a file lands in that folder even
// when a link has taken the folder's path since it was opened.
TEST(AtomicFile, InAFolderHeldOpenNoLinkOnItsPathIsFollowed) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "out/book");
    std::filesystem::create_directories(dir / "elsewhere");
    const int fd = ::open((dir / "out/book").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    auto placer = std::make_shared<RecordingPlacer>(fd);
    std::filesystem::rename(dir / "out/book", dir / "out/moved");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "out/book");
    {
        AtomicFile file(FileTarget(fd, dir / "out/book/pic.png", placer));
        EXPECT_TRUE(test::ListFolder(dir / "elsewhere").empty()) << "the temporary file is made in the folder held";
        file.write("picture");
        file.commit();
        EXPECT_EQ(file.finalPath(), "placed");
    }
    EXPECT_EQ(placer->sealedBytes, 7) << "sealed complete, before it is placed";
    EXPECT_EQ(test::ListFolder(dir / "out/moved"), (std::vector<std::string>{"placed"}));
    EXPECT_EQ(test::ReadFile(dir / "out/moved/placed"), "picture");
    EXPECT_TRUE(test::ListFolder(dir / "elsewhere").empty());

    // A placer that cannot place leaves no temporary file.
    {
        AtomicFile file(FileTarget(fd, dir / "out/moved/other.png", std::make_shared<RecordingPlacer>(fd, true)));
        file.write("x");
        EXPECT_THROW(file.commit(), std::system_error);
    }
    EXPECT_EQ(test::ListFolder(dir / "out/moved"), (std::vector<std::string>{"placed"}));
    ::close(fd);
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
    EXPECT_FALSE(IsSafeFileName(std::string("a\0b", 3)));
    for (const char* good : {"a.png", "..a", "a..", ".hidden", "a b\\c"}) EXPECT_TRUE(IsSafeFileName(good)) << good;

    struct Case {
        const char* in;
        std::optional<std::string> out;
    };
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

namespace {

// Moving from the work folder to an output folder on another file system
// copies and removes; /dev/shm is a separate file system on most machines.
TEST(MoveFile, AcrossFileSystemsByCopy) {
    test::TempDir here;
    std::error_code ec;
    const std::filesystem::path other = "/dev/shm";
    if (!std::filesystem::is_directory(other, ec)) GTEST_SKIP() << "no /dev/shm here";
    struct stat a {}, b {};
    if (::stat(here.str().c_str(), &a) != 0 || ::stat(other.c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "/dev/shm is on the same file system as the temporary folder";
    char pattern[] = "/dev/shm/glimmerdoc-move-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path shm = pattern;
    test::WriteFile(shm / "a.png", "picture a");
    test::WriteFile(shm / "b.png", "picture b");
    test::WriteFile(here / "taken.png", "old");

    EXPECT_FALSE(MoveFileNoReplace(shm / "a.png", here / "taken.png"));
    EXPECT_EQ(test::ReadFile(here / "taken.png"), "old");
    EXPECT_TRUE(MoveFileNoReplace(shm / "a.png", here / "a.png"));
    MoveFileReplacing(shm / "b.png", here / "taken.png");
    EXPECT_EQ(test::ReadFile(here / "a.png"), "picture a");
    EXPECT_EQ(test::ReadFile(here / "taken.png"), "picture b");
    EXPECT_EQ(test::ListFolder(shm), std::vector<std::string>{}) << "the sources are gone";
    EXPECT_EQ(test::ListFolder(here.path()), (std::vector<std::string>{"a.png", "taken.png"}));
    EXPECT_THROW(MoveFileReplacing(shm / "missing.png", here / "x.png"), std::system_error);
    std::filesystem::remove_all(shm);
}

}  // namespace

namespace {

TEST(EmergencyCleanup, RemovesTheFilesBeingWrittenAndTheRegisteredFolders) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "work/job");
    test::WriteFile(dir / "work/job/x", "inside");
    emergency::AddFolder(dir / "work");
    AtomicFile finished(dir / "done.png");
    finished.write("whole");
    finished.commit();
    AtomicFile inProgress(dir / "half.png");
    inProgress.write("half a pict");
    emergency::CleanUpNow();
    EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"done.png"})
        << "the file being written and the work folder go; a committed picture stays";
    emergency::RemoveFolder(dir / "work");
}

}  // namespace

namespace {

// An origin longer than a first read's buffer (a long path, percent-encoded,
// on a file system that keeps values that long) is read whole: cut or
// refused, the document would not know its own pictures when run again.
TEST(OriginAttributes, ALongOriginIsReadWhole) {
    char pattern[] = "/dev/shm/glimmerdoc-origin-XXXXXX";
    if (!std::filesystem::is_directory("/dev/shm") || ::mkdtemp(pattern) == nullptr)
        GTEST_SKIP() << "no /dev/shm here";
    const std::filesystem::path folder = pattern;
    test::WriteFile(folder / "image1.png", "picture");
    const std::string url = FileUrl("/" + std::string(3000, 'd') + "/" + std::string(3000, 'e') + ".docx");
    if (::setxattr((folder / "image1.png").c_str(), kOriginAttribute, url.data(), url.size(), 0) != 0) {
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "/dev/shm keeps no user attribute of " << url.size() << " bytes";
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    const OriginRead read = OriginAttributes().Read(fd, "image1.png");
    ::close(fd);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(read.kind, OriginRead::Kind::Known);
    EXPECT_EQ(read.url, url);
}

}  // namespace
