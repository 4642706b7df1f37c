// A converter kept running gives, run after run, what one-shot runs of the
// same program give, and survives the runs that end it (crash, time-out,
// stop, a broken reply). The stand-in converter_probe does what each
// document's first line says.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ConsoleRunner.h"
#include "ConverterServer.h"
#include "WorkerConsoleRunner.h"

namespace fs = std::filesystem;
using namespace glimmer;

namespace {

const std::string kProbe = CONVERTER_PROBE_PATH;

// Gives each test a fresh folder that holds its documents, serves as the programs' working folder
// and takes the output. Served and one-shot runs write to the same out.docx, so a test that looks
// at the output has to remove it between runs.
class ConverterServerTest : public testing::Test {
  protected:
    ConverterServerTest() {
        // mkdtemp writes the chosen name over the X's, so it needs a string it may change.
        std::string pattern = (fs::temp_directory_path() / "converter-server-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
    }
    // Runs after the test's body, when a server declared there has already been destroyed, so no
    // server loses its working folder while it lives.
    ~ConverterServerTest() override { fs::remove_all(folder_); }

    // A document whose first line tells the probe what to do; its name
    // holds the bytes a shell or a line-based protocol would trip over.
    std::string Document(const std::string& name, const std::string& content) {
        const fs::path path = folder_ / ("doc \"$(x)\"\n;" + name);
        // The unnamed stream is closed at the end of this statement, so a probe started next finds
        // the content complete.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    std::vector<std::string> Arguments(const std::string& document) {
        return {document, "-o", (folder_ / "out.docx").string()};
    }
    ConsoleResult OneShot(const std::vector<std::string>& arguments,
                          const ConsoleLimits& limits = {}) {
        return RunConsoleCommand(ConsoleCommand{kProbe, arguments, folder_.string()}, limits);
    }
    // Compares how the run ended, its status and both texts. Files the run wrote are not looked
    // at; a test compares those itself.
    static void ExpectSameResult(const ConsoleResult& served, const ConsoleResult& oneShot) {
        EXPECT_EQ(served.end, oneShot.end);
        EXPECT_EQ(served.status, oneShot.status);
        EXPECT_EQ(served.furtherText, oneShot.furtherText);
        EXPECT_EQ(served.errorText, oneShot.errorText);
    }

    fs::path folder_;
};

// The file's bytes, or "(none)" when there is no such file.
std::string ReadOrNothing(const fs::path& path) {
    // A text of its own for a missing file keeps "wrote nothing" apart from "wrote an empty file"
    // when two runs are compared.
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(none)";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Asks Linux's /proc for the process state. A process that is gone has no stat file, and one that
// has ended but was not yet waited for shows the state Z; both count as not running.
bool ProcessRuns(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The state stands two places after the parenthesis that closes the program's name. The name
    // may hold parentheses itself, so the last one counts: in "42 (a) b) Z 1" it leads to Z, while
    // the first would lead to b.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

}  // namespace

TEST_F(ConverterServerTest, RunAfterRunInOneProcessGivesWhatOneShotRunsGive) {
    ConverterServer server(kProbe, folder_.string(), {});
    // Failing runs stand between the two copies, so a status other than 0 must not cost the server
    // its process.
    const std::vector<std::pair<std::string, std::string>> documents = {
        {"copied", "copy\nthe package\n"},
        {"damaged", "say 1 picture 3 is damaged\n"},
        {"encrypted", "say 3 a password protects it\n"},
        {"usage", ""},
        {"copied again", "copy\nanother package\xff\x01\n"},
    };
    pid_t first = -1;
    for (const auto& [name, content] : documents) {
        SCOPED_TRACE(name);
        std::vector<std::string> arguments = Arguments(Document(name, content));
        // Without the output's name two arguments are left. The probe wants three, so it gives its
        // usage text and status 2.
        if (name == "usage") arguments.pop_back();
        fs::remove(folder_ / "out.docx");
        const ConsoleResult oneShot = OneShot(arguments);
        const std::string oneShotPackage = ReadOrNothing(folder_ / "out.docx");
        // The one-shot run's package has to go first, or it would pass for the output of a served
        // run that wrote nothing.
        fs::remove(folder_ / "out.docx");
        const ConsoleResult served = server.Run(arguments);
        ExpectSameResult(served, oneShot);
        EXPECT_EQ(ReadOrNothing(folder_ / "out.docx"), oneShotPackage);
        if (first < 0) first = server.ProcessId();
        EXPECT_EQ(server.ProcessId(), first) << "one process serves every run";
    }
}

TEST_F(ConverterServerTest, ARunThatEndsTheProcessIsReportedAsOneShotAndTheNextRunGetsAFreshOne) {
    struct Case {
        const char* name;
        std::string content;
        ConsoleEnd end;
    };
    const std::vector<Case> cases = {
        {"crash", "crash the message before the crash\n", ConsoleEnd::Signalled},
        {"exit in the middle", "exit 7\n", ConsoleEnd::Exited},
        {"time-out", "sleep 5000\n", ConsoleEnd::TimedOut},
    };
    ConsoleLimits limits;
    // Matters to the time-out case alone by design of the documents: that probe would sleep 5000
    // ms, far past 300 ms, while the others end by themselves.
    limits.timeLimit = std::chrono::milliseconds(300);
    limits.killGrace = std::chrono::milliseconds(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConverterServer server(kProbe, folder_.string(), limits);
        const std::vector<std::string> good = Arguments(Document("good", "copy\n"));
        // A good run first, so that there is a living process whose end can be checked after the
        // bad one.
        ASSERT_EQ(server.Run(good).status, 0);
        const pid_t before = server.ProcessId();
        const std::vector<std::string> bad = Arguments(Document(c.name, c.content));
        const ConsoleResult served = server.Run(bad);
        EXPECT_EQ(served.end, c.end);
        // The one-shot run gets the same limits, so that it too is timed out and the two reports
        // can be compared.
        ExpectSameResult(served, OneShot(bad, limits));
        EXPECT_FALSE(ProcessRuns(before)) << "the process and its group are gone";
        // With no process running the id is -1, and the next run has to start one.
        EXPECT_EQ(server.ProcessId(), -1);
        // The first good run left this file behind; unless it is removed, the check that the next
        // run converts would pass without a conversion.
        fs::remove(folder_ / "out.docx");
        const ConsoleResult next = server.Run(good);
        EXPECT_EQ(next.end, ConsoleEnd::Exited);
        EXPECT_EQ(next.status, 0) << next.furtherText << next.errorText;
        EXPECT_TRUE(fs::exists(folder_ / "out.docx")) << "the next document still converts";
        EXPECT_NE(server.ProcessId(), before);
    }
}

TEST_F(ConverterServerTest, AStopEndsTheRunAtOnce) {
    std::atomic<bool> stop{false};
    ConsoleLimits limits;
    // The limits hold only a pointer to the flag. The flag is declared before the server and so
    // outlives it.
    limits.stop = &stop;
    ConverterServer server(kProbe, folder_.string(), limits);
    const std::vector<std::string> slow = Arguments(Document("slow", "sleep 30000\n"));
    // Run blocks this thread, so the flag is set from another one. The 200 ms give the probe time
    // to start, and its 30 s of sleep leave no doubt about what ended the run.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    const ConsoleResult served = server.Run(slow);
    stopper.join();
    EXPECT_EQ(served.end, ConsoleEnd::Stopped);
    EXPECT_EQ(served.errorText, kProbe + " was stopped");
    // The server still watches the same flag, so it is cleared before the next run.
    stop = false;
    EXPECT_EQ(server.Run(Arguments(Document("good", "copy\n"))).status, 0);
}

TEST_F(ConverterServerTest, WhatTheEngineCannotTrustEndsTheProcess) {
    ConverterServer server(kProbe, folder_.string(), {});
    const std::vector<std::string> good = Arguments(Document("good", "copy\n"));

    const ConsoleResult garbled = server.Run(Arguments(Document("garbage", "garbage\n")));
    // The probe answers with a reply's mark followed by four 0xFF bytes, a status far past 255 and
    // thus no valid reply. The end is reported as Signalled although the probe raises no signal
    // here.
    EXPECT_EQ(garbled.end, ConsoleEnd::Signalled);
    EXPECT_NE(garbled.errorText.find("broke the converter protocol"), std::string::npos)
        << garbled.errorText;
    EXPECT_EQ(server.Run(good).status, 0);

    // Killed while idle (by the system, by a user): the next run does not notice.
    const pid_t idle = server.ProcessId();
    // Stops the test before the kill below if there is no process: kill takes -1 as every process
    // it may signal, and 0 as the caller's own group.
    ASSERT_GT(idle, 0);
    ::kill(idle, SIGKILL);
    while (ProcessRuns(idle)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The wait above also ends at a process that is dead but not yet waited for, so the server may
    // still have to find out that its process is gone. The run must come back as a normal one all
    // the same.
    const ConsoleResult afterKill = server.Run(good);
    EXPECT_EQ(afterKill.end, ConsoleEnd::Exited) << afterKill.errorText;
    EXPECT_EQ(afterKill.status, 0);
}

TEST_F(ConverterServerTest, AProgramThatCannotStartSaysSoAsOneShot) {
    // A name in the test's fresh folder, where no such program exists.
    ConverterServer server((folder_ / "missing").string(), folder_.string(), {});
    const ConsoleResult served = server.Run({"a"});
    const ConsoleResult oneShot =
        RunConsoleCommand(ConsoleCommand{(folder_ / "missing").string(), {"a"}, folder_.string()});
    EXPECT_EQ(served.end, ConsoleEnd::CannotStart);
    EXPECT_EQ(served.errorText, oneShot.errorText);
}

TEST_F(ConverterServerTest, TheProcessEndsWithTheServer) {
    pid_t pid = -1;
    {
        // The inner block destroys the server at its end, while the process id is kept outside to
        // be looked up afterwards.
        ConverterServer server(kProbe, folder_.string(), {});
        ASSERT_EQ(server.Run(Arguments(Document("good", "copy\n"))).status, 0);
        pid = server.ProcessId();
        ASSERT_TRUE(ProcessRuns(pid));
    }
    EXPECT_FALSE(ProcessRuns(pid));
}

TEST_F(ConverterServerTest, AWorkersRunnerKeepsOnlyTheServingProgramsRunning) {
    const std::string pidDocument = Document("pid", "pid\n");
    const std::vector<std::string> arguments = Arguments(pidDocument);
    // The probe answers this document with its own process id, so equal texts mean one process and
    // different texts mean two. Which of the two calls runs first is left open by the language,
    // and does not matter, as the texts are only compared with each other.
    auto pidsOfTwoRuns = [&](const ConsoleRunner& runner) {
        return std::make_pair(runner.Run(kProbe, arguments, folder_.string()).furtherText,
                              runner.Run(kProbe, arguments, folder_.string()).furtherText);
    };
    // The unnamed runner lives until the end of this statement, so both runs go through the same
    // one. The second list names the programs to keep running.
    const auto served = pidsOfTwoRuns(WorkerConsoleRunner({}, {kProbe}));
    EXPECT_EQ(served.first, served.second) << "one process for both";
    // The program run is still the probe, but the list names another one, so each run starts a
    // process.
    const auto oneShot = pidsOfTwoRuns(WorkerConsoleRunner({}, {"/elsewhere/doc2x"}));
    EXPECT_NE(oneShot.first, oneShot.second) << "a process each";

    EXPECT_EQ(ProcessConsoleRunner().ForOneWorker(), nullptr) << "nothing to keep running";
    EXPECT_NE(ProcessConsoleRunner({}, {kProbe}).ForOneWorker(), nullptr);
}
