// SIGINT and SIGTERM during a run: the converter in progress is ended with
// its children, nothing of the run is left in the temporary folder, the
// report says the run was stopped, and the exit status is 130.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <filesystem>
#include <thread>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A converter that takes long and leaves a child of its own running; it
// writes both process ids where the test can see them.
constexpr const char* kSlowConverter = R"(#!/bin/sh
sleep 120 &
echo "$$ $!" > "$GLIMMERDOC_TEST_MARKER.tmp"
mv "$GLIMMERDOC_TEST_MARKER.tmp" "$GLIMMERDOC_TEST_MARKER"
wait
)";

bool Alive(pid_t pid) { return ::kill(pid, 0) == 0; }

class StopTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // An application folder of our own: the real program, a slow doc2x.
        fs::create_directories(dir.path() / "app/b2x");
        fs::copy_file(GLIMMERDOC_CLI, dir.path() / "app/glimmerdoc-cli");
        glimmer::test::WriteFile(dir / "app/b2x/doc2x", kSlowConverter);
        fs::permissions(dir.path() / "app/b2x/doc2x", fs::perms::owner_all);
        fs::create_directories(dir.path() / "temp");
        glimmer::test::WriteFile(dir / "old.doc", "a legacy document");
        glimmer::test::WriteFile(dir / "second.doc", "another one");
    }

    // Starts the program, waits until the converter runs, sends `signals`
    // SIGINTs, and waits for the end.
    void RunAndStop(int signals) {
        const std::string marker = dir / "marker";
        const std::string program = dir / "app/glimmerdoc-cli";
        const std::string out = dir / "out.txt", err = dir / "err.txt";
        pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("TEMP", (dir / "temp").c_str(), 1);
            ::setenv("GLIMMERDOC_TEST_MARKER", marker.c_str(), 1);
            int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::execl(program.c_str(), program.c_str(), "-j", "1", "--json", "-o", (dir / "pictures").c_str(),
                    (dir / "old.doc").c_str(), (dir / "second.doc").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!fs::exists(marker) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(fs::exists(marker)) << "the converter never started";
        std::istringstream(glimmer::test::ReadFile(marker)) >> converter >> converterChild;
        for (int i = 0; i < signals; ++i) ::kill(pid, SIGINT);

        // Not a timing test: the converter would keep the program for two
        // minutes, so an end well before that shows it was stopped.
        exitStatus = glimmer::test::WaitForExit(pid, deadline);
        if (exitStatus == -1) FAIL() << "the program did not end after the stop";
        report = glimmer::test::ReadFile(out);
        message = glimmer::test::ReadFile(err);
    }

    void TearDown() override {
        for (pid_t p : {converter, converterChild})
            if (p > 0) ::kill(p, SIGKILL);
    }

    glimmer::test::TempDir dir;
    pid_t converter = 0, converterChild = 0;
    int exitStatus = -1;
    std::string report, message;
};

TEST_P(StopTest, EndsTheConverterAndLeavesNothingBehind) {
    const int signals = GetParam();
    RunAndStop(signals);
    EXPECT_EQ(exitStatus, 130) << message;
    // The converter and the child it started are gone (reaped by now, or
    // at most zombies of init: give them a moment).
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while ((Alive(converter) || Alive(converterChild)) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(Alive(converter)) << "the converter outlived the program";
    EXPECT_FALSE(Alive(converterChild)) << "the converter's own child outlived the program";
    EXPECT_EQ(glimmer::test::ListFolder(dir.path() / "temp"), std::vector<std::string>{})
        << "the private work folder is removed";
    if (signals == 1) {
        // A stop, not a kill: the report is written and says so.
        // Both documents are in it, the one a stop kept from starting too.
        const nlohmann::json json = nlohmann::json::parse(report);
        ASSERT_EQ(json["documents"].size(), 2u) << report;
        for (const auto& document : json["documents"]) EXPECT_EQ(document["status"], "stopped") << report;
        EXPECT_EQ(json["totals"]["statuses"], nlohmann::json({{"stopped", 2}}));
        EXPECT_NE(message.find("stopped; 0 of 2 documents done"), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StopTest, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("OneSignal") : std::string("TwoSignals");
                         });

}  // namespace
