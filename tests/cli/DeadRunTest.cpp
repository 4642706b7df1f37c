// A run whose reader goes away (`| head -1`) ends as a stopped run does,
// cleaning up after itself; and what a run killed at once (SIGKILL) left
// behind is removed by the next run, while what a live run has in progress
// is kept.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "DeadRunLeftovers.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<std::string> PartFiles(const fs::path& folder) {
    std::vector<std::string> parts;
    for (const std::string& name : glimmer::test::ListFolder(folder, true))
        if (name.find(".part") != std::string::npos) parts.push_back(name);
    return parts;
}

TEST(BrokenPipe, HeadOfABatchLeavesNoPartFileAndNoWorkFolder) {
    glimmer::test::TempDir dir;
    fs::create_directories(dir / "many");
    fs::create_directories(dir / "temp");
    for (int i = 1; i <= 200; ++i)
        fs::copy_file(fs::path(GLIMMERDOC_SAMPLES) / "field-report.docx", dir / ("many/r" + std::to_string(i) + ".docx"));

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const std::string err = dir / "err.txt";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("TEMP", (dir / "temp").c_str(), 1);
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(e, 2);
        ::execl(GLIMMERDOC_CLI, GLIMMERDOC_CLI, "-j", "2", "-o", (dir / "out").c_str(), (dir / "many").c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    ::close(pipeFds[1]);
    // As head -1: one line, then the reader is gone.
    std::string line;
    char c = 0;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(pipeFds[0]);
    const int status = glimmer::test::WaitForExit(pid, Clock::now() + std::chrono::seconds(60));

    EXPECT_EQ(line, "[r1.docx] 2 images extracted!");
    EXPECT_EQ(status, 141) << glimmer::test::ReadFile(err);
    EXPECT_NE(glimmer::test::ReadFile(err).find("glimmerdoc-cli: stopped; "), std::string::npos)
        << "stopped before the 200 documents were done: " << glimmer::test::ReadFile(err);
    EXPECT_EQ(PartFiles(dir / "out"), std::vector<std::string>{});
    EXPECT_EQ(glimmer::test::ListFolder(dir / "temp"), std::vector<std::string>{}) << "the work folder is removed";
}

// A converter that takes long, so that the run is surely in progress; it
// writes its process id where the test can see it.
constexpr const char* kSlowConverter = R"(#!/bin/sh
echo "$$" > "$GLIMMERDOC_TEST_MARKER.tmp"
mv "$GLIMMERDOC_TEST_MARKER.tmp" "$GLIMMERDOC_TEST_MARKER"
sleep 120
)";

class KilledRun : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "app/b2x");
        fs::copy_file(GLIMMERDOC_CLI, dir / "app/glimmerdoc-cli");
        glimmer::test::WriteFile(dir / "app/b2x/doc2x", kSlowConverter);
        fs::permissions(dir / "app/b2x/doc2x", fs::perms::owner_all);
        fs::create_directories(dir / "temp");
        fs::create_directories(dir / "out");
        glimmer::test::WriteFile(dir / "old.doc", "a legacy document");
        fs::copy_file(fs::path(GLIMMERDOC_SAMPLES) / "story.epub", dir / "story.epub");
    }
    void TearDown() override {
        if (converter > 0) ::kill(-converter, SIGKILL);
    }
    // Starts the program on args and returns its process id once the slow
    // converter runs.
    pid_t StartUntilTheConverterRuns(const std::vector<std::string>& args) {
        const std::string marker = dir / "marker";
        pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("TEMP", (dir / "temp").c_str(), 1);
            ::setenv("GLIMMERDOC_TEST_MARKER", marker.c_str(), 1);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::vector<std::string> argv = {dir / "app/glimmerdoc-cli"};
            argv.insert(argv.end(), args.begin(), args.end());
            std::vector<char*> raw;
            for (std::string& a : argv) raw.push_back(a.data());
            raw.push_back(nullptr);
            ::execv(raw[0], raw.data());
            ::_exit(127);
        }
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!fs::exists(marker) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        converter = std::stoi(glimmer::test::ReadFile(marker));
        fs::remove(marker);
        return pid;
    }
    std::string Part(pid_t pid, int n) const {
        return ".glimmerdoc-" + std::to_string(pid) + "-" + std::to_string(n) + ".part";
    }
    glimmer::test::TempDir dir;
    pid_t converter = 0;
};

TEST_F(KilledRun, ItsLeftoversAreGoneAfterTheNextRunAndALiveRunsAreKept) {
    const pid_t killed = StartUntilTheConverterRuns({"-o", dir / "out", dir / "old.doc"});
    ASSERT_GT(converter, 0) << "the converter never started";
    ASSERT_EQ(glimmer::test::ListFolder(dir / "temp").size(), 1u) << "the killed run's work folder";
    ::kill(killed, SIGKILL);
    ASSERT_EQ(glimmer::test::WaitForExit(killed, Clock::now() + std::chrono::seconds(10)),
              128 + SIGKILL);
    ::kill(-converter, SIGKILL);
    converter = 0;
    // What it had in progress in the output folder, as AtomicFile names it.
    glimmer::test::WriteFile(dir / ("out/" + Part(killed, 3)), std::string(4096, 'x'));

    // A run that is alive meanwhile, with its own work in progress.
    const pid_t live = StartUntilTheConverterRuns({"-o", dir / "out", dir / "old.doc"});
    glimmer::test::WriteFile(dir / ("out/" + Part(live, 0)), "in progress");
    // The id of a process alive now that started after the file was last
    // written: another process that got the id of a dead one.
    const pid_t reused = ::getpid();
    glimmer::test::WriteFile(dir / ("out/" + Part(reused, 7)), "left by a dead process of the same id");
    const struct utimbuf longAgo {1000000000, 1000000000};
    ASSERT_EQ(::utime((dir / ("out/" + Part(reused, 7))).c_str(), &longAgo), 0);
    // Names that only look like ours, and a link, are not touched.
    glimmer::test::WriteFile(dir / "out/.glimmerdoc-x-1.part", "not ours");
    fs::create_symlink(dir / "story.epub", dir / ("out/" + Part(killed, 4)));

    glimmer::test::ProgramRun next =
        glimmer::test::RunProgram(dir / "app/glimmerdoc-cli", {"-q", "-o", dir / "out", dir / "story.epub"});
    EXPECT_EQ(next.exitCode, 0) << next.err;

    const std::vector<std::string> left = glimmer::test::ListFolder(dir / "out");
    EXPECT_EQ(std::count(left.begin(), left.end(), Part(killed, 3)), 0) << "the killed run's half-written picture";
    EXPECT_EQ(std::count(left.begin(), left.end(), Part(reused, 7)), 0) << "a dead process whose id was reused";
    EXPECT_EQ(std::count(left.begin(), left.end(), Part(live, 0)), 1) << "a live run's picture in progress";
    EXPECT_EQ(std::count(left.begin(), left.end(), ".glimmerdoc-x-1.part"), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), Part(killed, 4)), 1) << "a link is not ours";
    EXPECT_TRUE(fs::exists(dir / "story.epub"));
    const std::vector<std::string> work = glimmer::test::ListFolder(dir / "temp");
    ASSERT_EQ(work.size(), 1u) << "only the live run's work folder stays";
    EXPECT_EQ(work[0].rfind("glimmerdoc-" + std::to_string(live) + "-", 0), 0u) << work[0];

    ::kill(live, SIGTERM);
    EXPECT_EQ(glimmer::test::WaitForExit(live, Clock::now() + std::chrono::seconds(30)), 130);
}

TEST(DeadRunLeftovers, OnlyOurNamesCarryAnOwner) {
    struct Case {
        std::string name;
        pid_t part;
        pid_t workFolder;
    };
    const std::vector<Case> cases = {
        {".glimmerdoc-4711-0.part", 4711, 0},
        {".glimmerdoc-4711-123.part", 4711, 0},
        {".glimmerdoc-4711-.part", 0, 0},
        {".glimmerdoc-04711-1.part", 0, 0},
        {".glimmerdoc--1-1.part", 0, 0},
        {".glimmerdoc-4711-1.part~", 0, 0},
        {".glimmerdoc-4711-1a.part", 0, 0},
        {".glimmerdoc-99999999999999-1.part", 0, 0},
        {"glimmerdoc-4711-a1B2c3", 0, 4711},
        {"glimmerdoc-4711-a1B2c", 0, 0},
        {"glimmerdoc-a1B2c3", 0, 0},
        {"glimmerdoc-123456", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(glimmer::PartFileOwner(c.name), c.part) << c.name;
        EXPECT_EQ(glimmer::WorkFolderOwner(c.name, "glimmerdoc-"), c.workFolder) << c.name;
    }
}

}  // namespace
