// Hostile RAR, 7z and tar books, made at test time by
// make_hostile_archives.py, read by the built program as a user runs it:
// each ends with its status and note inside a stated bound of time and
// memory, and a stop while a huge entry is read through ends the run
// within a second.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The bounds every case is held to. The address space is capped below the
// 4 GiB that a hostile dictionary asks for (not under AddressSanitizer,
// whose shadow memory needs far more), and the peak resident memory is
// measured: reading through a gigabyte of data keeps memory flat.
constexpr rlim_t kAddressSpace = 2ull << 30;
constexpr long kPeakKb = 256 * 1024;
// The entry a stop meets: 1 GiB of zeros in a solid Deflate folder before
// the page, a few seconds of decoding.
constexpr int kBigMib = 1024;

struct CliRun {
    int exitCode = -1;  // -1: killed at the deadline
    double seconds = 0;         // from the start, or from the stop when one was sent
    long peakKb = 0;
    nlohmann::json document;  // the report's one document
};

// Runs the program on one document with a JSON report; with stopAfter, a
// SIGINT is sent then.
CliRun RunCli(const fs::path& work, const fs::path& document, std::optional<std::chrono::milliseconds> stopAfter = {}) {
    const std::string out = work / "report.json";
    const std::string pictures = work / "out";
    fs::remove_all(pictures);
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!kSanitized) {
            const rlimit limit{kAddressSpace, kAddressSpace};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open("/dev/null", O_WRONLY);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::execl(GLIMMERDOC_CLI, GLIMMERDOC_CLI, "-q", "-j", "1", "--json", "-f", "-o", pictures.c_str(),
                document.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    CliRun run;
    if (pid < 0) return run;
    auto from = start;
    if (stopAfter) {
        std::this_thread::sleep_for(*stopAfter);
        from = Clock::now();
        ::kill(pid, SIGINT);
    }
    const auto deadline = from + std::chrono::seconds(60);
    int status = 0;
    rusage usage{};
    pid_t ended = 0;
    while ((ended = ::wait4(pid, &status, WNOHANG, &usage)) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    run.seconds = std::chrono::duration<double>(Clock::now() - from).count();
    if (ended != pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return run;
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakKb = usage.ru_maxrss;
    const nlohmann::json report = nlohmann::json::parse(glimmer::test::ReadFile(out), nullptr, false);
    if (report.is_object() && report.contains("documents") && report["documents"].size() == 1)
        run.document = report["documents"][0];
    return run;
}

class HostileArchivesTest : public testing::Test {
protected:
    // The books are made once, by the first test that needs them; a
    // failure to make them fails that test.
    void SetUp() override {
        if (books != nullptr) return;
        auto made = std::make_unique<glimmer::test::TempDir>();
        const std::string folder = made->path() / "books";
        const glimmer::test::ProgramRun run =
            glimmer::test::RunProgram(GLIMMERDOC_PYTHON, {GLIMMERDOC_HOSTILE_ARCHIVES, folder, std::to_string(kBigMib)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        books = made.release();
    }
    static void TearDownTestSuite() {
        delete books;
        books = nullptr;
    }
    static fs::path Book(const std::string& name) { return books->path() / "books" / name; }

    static glimmer::test::TempDir* books;
    glimmer::test::TempDir work;
};

glimmer::test::TempDir* HostileArchivesTest::books = nullptr;

TEST_F(HostileArchivesTest, EachEndsWithItsStatusAndNoteWithinItsBounds) {
    struct Case {
        std::string book;
        std::string status;
        std::string note;  // the one note, "" for none
        std::size_t pages;  // each of them the page, byte for byte
        double seconds;
    };
    const std::string refused = "the archive is not read: its coders ask for ";
    const std::string allowed = ", more than the 256 MiB allowed";
    const std::vector<Case> cases = {
        {"sound.cb7", "ok", "", 1, 5},
        {"sound-packed-header.cb7", "ok", "", 1, 5},
        {"lzma2-sound.cb7", "ok", "", 1, 5},
        {"dictionary-4g.cb7", "unsupported", refused + "an LZMA dictionary of 4096 MiB" + allowed, 0, 5},
        {"dictionary-4g-packed-header.cb7", "unsupported", refused + "an LZMA dictionary of 4096 MiB" + allowed, 0, 5},
        {"dictionary-4g-bad-start.cb7", "unsupported", refused + "an LZMA dictionary of 4096 MiB" + allowed, 0, 5},
        {"lzma2-4g.cb7", "unsupported", refused + "an LZMA2 dictionary of 4096 MiB" + allowed, 0, 5},
        {"lzma2-1g.cb7", "unsupported", refused + "an LZMA2 dictionary of 1024 MiB" + allowed, 0, 5},
        // Solid: the entries before the page are read through, not skipped.
        {"solid-64m.cb7", "ok", "", 1, 10},
        {"big-entry.cb7", "ok", "", 1, 60},
        // A block that no later entry needs is passed over, not decoded.
        {"big-entry-own-block.cb7", "ok", "", 1, 1},
        // Compressed tar: the huge entry is decompressed and dropped, memory flat.
        {"big-entry-zstd.cbt", "ok", "", 1, 30},
        {"big-entry-xz.cbt", "ok", "", 1, 60},
        {"broken-header.cbt", "partial",
         "a damaged entry header was passed over after 001.png; what it held is left out", 2, 5},
        {"stored-sound.cbr", "ok", "", 1, 5},
        {"stored-bad-crc.cbr", "partial", "001.png: its CRC does not match its data; left out", 1, 5},
        {"stored-4g-claim.cbr", "partial", "001.png: holds 70 bytes where its header says 4294967296; left out", 1, 5},
        {"stored-sound-rar5.cbr", "ok", "", 1, 5},
        {"stored-bad-crc-rar5.cbr", "partial", "001.png: its CRC does not match its data; left out", 1, 5},
        {"stored-4g-claim-rar5.cbr", "partial", "001.png: holds 70 bytes where its header says 4294967296; left out", 1,
         5},
    };
    const std::string page = glimmer::test::ReadFile(Book("page.png"));
    for (const Case& c : cases) {
        const CliRun run = RunCli(work.path(), Book(c.book));
        ASSERT_NE(run.exitCode, -1) << c.book << ": still running after 60 s";
        EXPECT_EQ(run.exitCode, c.status == "ok" ? 0 : 1) << c.book;
        EXPECT_LT(run.seconds, c.seconds) << c.book;
        EXPECT_LT(run.peakKb, kPeakKb) << c.book;
        ASSERT_TRUE(run.document.is_object()) << c.book << ": no report";
        EXPECT_EQ(run.document["status"], c.status) << c.book << ": " << run.document["notes"].dump();
        const std::vector<std::string> notes = run.document["notes"];
        EXPECT_EQ(notes, c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note}) << c.book;
        const std::vector<std::string> written = glimmer::test::ListFolder(work.path() / "out", true);
        EXPECT_EQ(written.size(), c.pages) << c.book << ": " << testing::PrintToString(written);
        for (const std::string& name : written)
            EXPECT_EQ(glimmer::test::ReadFile(work.path() / "out" / name), page) << c.book << ": " << name;
    }
}

TEST_F(HostileArchivesTest, AStopWhileAHugeEntryIsReadThroughEndsWithinASecond) {
    // A solid 7z block, and the decompression of an xz tar.
    for (const char* book : {"big-entry.cb7", "big-entry-xz.cbt"}) {
        const CliRun run = RunCli(work.path(), Book(book), std::chrono::milliseconds(300));
        ASSERT_NE(run.exitCode, -1) << book << ": the stop was not seen";
        EXPECT_EQ(run.exitCode, 130) << book;
        EXPECT_LT(run.seconds, 1.0) << book;
        EXPECT_LT(run.peakKb, kPeakKb) << book;
        ASSERT_TRUE(run.document.is_object()) << book;
        EXPECT_EQ(run.document["status"], "stopped") << book;
        EXPECT_EQ(glimmer::test::ListFolder(work.path() / "out", true), std::vector<std::string>{})
            << book << ": nothing half-written";
    }
}

}  // namespace
