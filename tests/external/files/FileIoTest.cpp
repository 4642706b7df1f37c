/*
 * Checks the way a file takes from its first byte to its final name, and what is known about it
 * then. Content goes to a temporary file; commit seals it, works out its SHA-256 and gives it its
 * name, through a placer where one is supplied. Around that stand moves between folders and file
 * systems, the check of names and paths, the removal of unfinished work in an emergency, and the
 * reading of a picture's recorded origin. The tests look at real files, and those that need
 * /dev/shm skip themselves where it cannot serve.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "EmergencyCleanup.h"
#include "OriginAttribute.h"
#include "SafeName.h"
#include "Sha256.h"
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
        // The old picture and the temporary file beside it; the new content has no final name yet.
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

// What sha256sum says of a file: the digest the program gives must be the
// one every user's tool computes.
std::string Sha256Sum(const std::filesystem::path& path) {
    // The file comes in on standard input, so its name does not take part in the output, which
    // begins with the digest. The quotes keep the shell from splitting a path with spaces.
    const std::string command = "sha256sum < '" + path.string() + "'";
    // A stream from popen has to be closed with pclose, which also waits for the command. The
    // pointer does not call it when popen gave null.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    char hex[65] = {};
    // The text returned on failure cannot equal a digest, so a missing tool fails the comparison
    // instead of passing it.
    if (!pipe || std::fread(hex, 1, 64, pipe.get()) != 64) return "sha256sum failed";
    return hex;
}

// Takes the temporary name as the final one, as a picture's placer does.
class RenamingPlacer : public FilePlacer {
public:
    explicit RenamingPlacer(std::filesystem::path to) : to_(std::move(to)) {}
    std::filesystem::path Place(int folderFd, const std::string& name) override {
        // The temporary name is relative to the folder's descriptor, while the target is a full
        // path, for which AT_FDCWD plays no part. An existing target is replaced.
        if (::renameat(folderFd, name.c_str(), AT_FDCWD, to_.c_str()) != 0)
            throw std::system_error(errno, std::generic_category(), "rename");
        return to_;
    }

private:
    std::filesystem::path to_;
};

// The digest is the file's however its bytes got there: appended, a header
// rewritten at the end, bytes a library wrote through the descriptor.
TEST(AtomicFile, KnowsTheSha256OfWhatItWrote) {
    const std::string block(200000, 'x');
    struct Case {
        const char* name;
        // Fills the file by one way of writing; the loop below does the commit.
        std::function<void(AtomicFile&)> write;
    };
    // A digest kept up while appending would miss two things: earlier bytes changed afterwards, as
    // when "size" goes over bytes 2 to 5 of a 14-byte header, and bytes that bypass the object's
    // own methods, as the tail written through the descriptor does. The appended case comes to
    // 4,000,030 bytes in 20 pieces.
    const std::vector<Case> cases = {
        {"nothing", [](AtomicFile&) {}},
        {"appended", [&](AtomicFile& f) { for (int i = 0; i < 20; ++i) f.write(block + std::to_string(i)); }},
        {"header rewritten", [&](AtomicFile& f) { f.write(std::string(14, '\0')); f.write(block); f.writeAt(2, "size", 4); }},
        {"filled in its own buffers", [&](AtomicFile& f) {
             // A large buffer, a small one and a middling one in turn, so requests both shrink and
             // grow from one to the next.
             for (std::size_t size : {std::size_t{300000}, std::size_t{100}, std::size_t{70000}}) {
                 char* buffer = f.buffer(size);
                 // The letter follows from the size, so neighbouring pieces differ: 300000 gives
                 // b, 100 gives c and 70000 gives a.
                 std::fill(buffer, buffer + size, static_cast<char>('a' + size % 7));
                 // Hands over one byte less than was asked for. The last byte of the buffer must
                 // get neither into the file nor into the digest.
                 f.writeBuffer(size - 1);
             }
             f.write("and a copied tail");
         }},
        {"rewritten, then appended", [&](AtomicFile& f) { f.write("abcd"); f.writeAt(1, "B", 1); f.write("ef"); }},
        {"through the descriptor", [&](AtomicFile& f) {
             f.write(block);
             // ASSERT_EQ leaves by a plain return, so it can stand in this lambda only because the
             // lambda returns nothing.
             ASSERT_EQ(::write(f.descriptor(), "tail", 4), 4);
         }},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const auto final = dir / "picture";
        auto placer = std::make_shared<RenamingPlacer>(final);
        AtomicFile file(FileTarget(AT_FDCWD, final, placer));
        c.write(file);
        file.commit();
        EXPECT_EQ(file.sha256(), Sha256Sum(final)) << c.name;
        // The placer has the digest too, by way of its base class, and it has to be the same one
        // the file reports.
        EXPECT_EQ(placer->Sha256(), file.sha256()) << c.name << ": the placer is told before it places";
    }
    test::TempDir dir;
    AtomicFile abc(dir / "abc");
    abc.write("abc");
    abc.commit();
    // The well-known SHA-256 of "abc", a fixed value that holds without the sha256sum tool.
    EXPECT_EQ(abc.sha256(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Lines are escaped as sha256sum escapes them, and read back as it reads them.
TEST(Sha256SumLine, EscapesAsSha256sum) {
    const std::string hex(64, 'a');
    struct Case {
        const char* path;
        std::string line;
    };
    // A backslash, newline or carriage return in the path is escaped, and a backslash in front of
    // the digest marks the line as escaped. The path a\b.png is therefore written as a\\b.png
    // behind a marked digest, while a space needs no escape.
    for (const Case& c : {Case{"a b.png", hex + "  a b.png\n"}, Case{"a\\b.png", "\\" + hex + "  a\\\\b.png\n"},
                          Case{"a\nb\r.png", "\\" + hex + "  a\\nb\\r.png\n"}}) {
        EXPECT_EQ(Sha256SumLine(hex, c.path), c.line) << c.path;
        // The parser takes the line without its final newline, which is cut off here.
        const auto entry = ParseSha256SumLine(c.line.substr(0, c.line.size() - 1));
        ASSERT_TRUE(entry) << c.line;
        EXPECT_EQ(entry->path, c.path);
        EXPECT_EQ(entry->hex, hex);
    }
    // Refused in turn: no digest at all, one space where two belong, 63 digits, capital digits,
    // and an escape that is not among the known ones.
    for (const std::string& bad : {std::string("no digest"), hex + " one space", std::string(63, 'a') + "  short",
                                  std::string(64, 'A') + "  upper", "\\" + hex + "  bad\\escape"})
        EXPECT_FALSE(ParseSha256SumLine(bad)) << bad;
}

TEST(AtomicFile, CommitIfAbsentNeverReplaces) {
    test::TempDir dir;
    test::WriteFile(dir / "taken", "mine");
    AtomicFile file(dir / "taken");
    file.write("theirs");
    // The name is taken, so the commit reports false, keeps the existing file and removes its own
    // temporary one.
    EXPECT_FALSE(file.commitIfAbsent());
    EXPECT_EQ(test::ReadFile(dir / "taken"), "mine");
    EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"taken"}));
    EXPECT_THROW(AtomicFile(dir / "missing-folder/x"), std::system_error);
}

// A placer that records what it was given and renames within the folder.
class RecordingPlacer : public FilePlacer {
public:
    explicit RecordingPlacer(int folderFd, bool fail = false) : folderFd_(folderFd), fail_(fail) {}
    // Notes the file's size at the moment of sealing, which tells whether the content was already
    // complete by then.
    void Seal(int fd) override {
        struct stat st {};
        sealedBytes = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    }
    std::filesystem::path Place(int fromFd, const std::string& name) override {
        // Thrown before the rename, so the temporary file is still there and its removal is left
        // to the AtomicFile.
        if (fail_) throw std::system_error(EIO, std::generic_category(), "refused");
        if (::renameat(fromFd, name.c_str(), folderFd_, "placed") != 0)
            throw std::system_error(errno, std::generic_category(), "rename");
        // Only the bare name is returned, not the path the target was given, so the test can tell
        // that finalPath repeats the placer's answer.
        return "placed";
    }
    // Stays at -2 when Seal was not called, and is -1 when the size could not be read.
    long sealedBytes = -2;

private:
    // Borrowed: the placer does not close it, and the test keeps it open for as long as it places
    // files.
    int folderFd_;
    bool fail_;
};

// Written relative to a folder held open, a file lands in that folder even
// when a link has taken the folder's path since it was opened.
TEST(AtomicFile, InAFolderHeldOpenNoLinkOnItsPathIsFollowed) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "out/book");
    std::filesystem::create_directories(dir / "elsewhere");
    // The descriptor stands for the folder itself and not for its path, so it still leads there
    // after the rename below.
    const int fd = ::open((dir / "out/book").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    auto placer = std::make_shared<RecordingPlacer>(fd);
    // The held folder becomes out/moved, and its old path becomes a link to elsewhere. A file
    // opened by path from here on would land in elsewhere.
    std::filesystem::rename(dir / "out/book", dir / "out/moved");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "out/book");
    {
        AtomicFile file(FileTarget(fd, dir / "out/book/pic.png", placer));
        EXPECT_TRUE(test::ListFolder(dir / "elsewhere").empty()) << "the temporary file is made in the folder held";
        file.write("picture");
        file.commit();
        EXPECT_EQ(file.finalPath(), "placed");
    }
    // The seven bytes of "picture": the content had reached the file when Seal was called.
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
    // The target exists, so nothing moves. The source must still be there for the second move,
    // which takes it to the free name c.
    EXPECT_FALSE(MoveFileNoReplace(dir / "a", dir / "b"));
    EXPECT_EQ(test::ReadFile(dir / "b"), "b");
    EXPECT_TRUE(MoveFileNoReplace(dir / "a", dir / "c"));
    EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"b", "c"}));
}

TEST(SafeName, NamesFromDocumentsCannotLeaveTheFolder) {
    for (const char* bad : {"", ".", "..", "a/b", "/abs"}) EXPECT_FALSE(IsSafeFileName(bad)) << bad;
    // The length keeps the NUL and the b in the name; without it the string would be a plain "a",
    // which is accepted.
    EXPECT_FALSE(IsSafeFileName(std::string("a\0b", 3)));
    for (const char* good : {"a.png", "..a", "a..", ".hidden", "a b\\c"}) EXPECT_TRUE(IsSafeFileName(good)) << good;

    struct Case {
        const char* in;
        std::optional<std::string> out;
    };
    // Empty parts are dropped, so "a//b.png" becomes "a/b.png" and "a/" becomes "a". A "." or ".."
    // part, a leading slash or an empty path refuses the whole.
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
    // Equal device numbers mean one file system, where a plain rename succeeds and the copying
    // would not be tested.
    if (::stat(here.str().c_str(), &a) != 0 || ::stat(other.c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "/dev/shm is on the same file system as the temporary folder";
    char pattern[] = "/dev/shm/glimmerdoc-move-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path shm = pattern;
    test::WriteFile(shm / "a.png", "picture a");
    test::WriteFile(shm / "b.png", "picture b");
    test::WriteFile(here / "taken.png", "old");

    // The rule against replacing has to hold for a copy as well. The source must survive the
    // refusal, since the next move takes the same file.
    EXPECT_FALSE(MoveFileNoReplace(shm / "a.png", here / "taken.png"));
    EXPECT_EQ(test::ReadFile(here / "taken.png"), "old");
    EXPECT_TRUE(MoveFileNoReplace(shm / "a.png", here / "a.png"));
    // Gives no result to check: a failure comes as an exception, as the missing source below
    // shows.
    MoveFileReplacing(shm / "b.png", here / "taken.png");
    EXPECT_EQ(test::ReadFile(here / "a.png"), "picture a");
    EXPECT_EQ(test::ReadFile(here / "taken.png"), "picture b");
    EXPECT_EQ(test::ListFolder(shm), std::vector<std::string>{}) << "the sources are gone";
    EXPECT_EQ(test::ListFolder(here.path()), (std::vector<std::string>{"a.png", "taken.png"}));
    EXPECT_THROW(MoveFileReplacing(shm / "missing.png", here / "x.png"), std::system_error);
    // This folder lies outside the TempDir, so it has to be removed by hand.
    std::filesystem::remove_all(shm);
}

}  // namespace

namespace {

TEST(EmergencyCleanup, RemovesTheFilesBeingWrittenAndTheRegisteredFolders) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "work/job");
    // A file two levels down, so the work folder goes only if it is removed with its contents.
    test::WriteFile(dir / "work/job/x", "inside");
    emergency::AddFolder(dir / "work");
    AtomicFile finished(dir / "done.png");
    finished.write("whole");
    finished.commit();
    // Both files' objects are still alive when the clean-up runs, so it is the commit that
    // decides: the finished picture stays, and this one goes before its destructor could remove
    // it.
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
    // The path alone has 6007 characters, before FileUrl makes a URL of it.
    const std::string url = FileUrl("/" + std::string(3000, 'd') + "/" + std::string(3000, 'e') + ".docx");
    // Not each file system takes a value this long. Where it is refused there is nothing to read
    // back, so the folder is removed first and the test skipped, as the skip returns at once.
    if (::setxattr((folder / "image1.png").c_str(), kOriginAttribute, url.data(), url.size(), 0) != 0) {
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "/dev/shm keeps no user attribute of " << url.size() << " bytes";
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    const OriginRead read = OriginAttributes().Read(fd, "image1.png");
    ::close(fd);
    // The answer is already in read, so the folder can go before the checks, and a failed check
    // leaves nothing in /dev/shm.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(read.kind, OriginRead::Kind::Known);
    EXPECT_EQ(read.url, url);
}

}  // namespace
