/*
 * Runs a helper program through ProcessConsoleRunner and checks how its end, exit status, two
 * output streams and error text come back in ConsoleResult. The helper's first argument picks its
 * behaviour, such as exiting with given texts, echoing its arguments, sleeping or flooding both
 * streams. The tests cover normal exits, programs that cannot start, time limits, signals, output
 * caps and runs in parallel. Those that change the current folder or may leave a child process
 * behind clean up themselves, because both outlive a single test.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ConsoleRunner.h"

namespace fs = std::filesystem;
using glimmer::ConsoleCommand;
using glimmer::ConsoleEnd;
using glimmer::ConsoleLimits;
using glimmer::ConsoleResult;
using glimmer::ProcessConsoleRunner;
using glimmer::RunConsoleCommand;

namespace {

// The path comes from the build as a macro.
const std::string kProbe = CONSOLE_PROBE_PATH;

// Treats NUL as the end of a part, not as a separator, so empty parts survive: "a\0\0b\0" gives
// "a", "" and "b". An argument cannot contain NUL, which makes it the one mark that spaces, quotes
// and line breaks in arguments cannot be confused with.
std::vector<std::string> SplitAtNul(const std::string& text) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c == '\0') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    EXPECT_TRUE(current.empty()) << "output not ended by NUL";
    return parts;
}

// Owns a fresh folder and removes it with all its content when the test ends, also after a fatal
// assertion.
class TempFolder {
  public:
    TempFolder() {
        // mkdtemp replaces the six X in place, so it needs a writable string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "console-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Whether a process still runs (a zombie that nobody reaped counts as gone).
bool ProcessRuns(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return false;
    std::string line;
    std::getline(stat, line);
    // The line has the form "123 (name) S ...", and the name may itself hold spaces or brackets.
    // Searching for the last closing bracket finds the true end of the name, and the state letter
    // stands two characters further on.
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

}  // namespace

struct ExitCase {
    const char* name;
    int status;
    std::string out;
    std::string err;
};
// GoogleTest calls this when it describes a parameter, so a failure shows the case name instead of
// raw bytes.
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ConsoleRunnerExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ConsoleRunnerExit, ReportsStatusAndKeepsStreamsApart) {
    const ExitCase& c = GetParam();
    // The status travels to the helper as text and must come back as a number. The empty last
    // argument names no working folder.
    ConsoleResult r =
        ProcessConsoleRunner().Run(kProbe, {"exit", std::to_string(c.status), c.out, c.err}, "");
    EXPECT_EQ(r.end, ConsoleEnd::Exited) << r.errorText;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.output, c.out);
    EXPECT_EQ(r.furtherText, c.err);
    EXPECT_EQ(r.errorText, "");
}

// 255 is the highest status that a process can report through its 8-bit exit code. SilentSuccess
// shows that no output at all is not taken for an error. The last argument turns the case names
// into test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleRunnerExit,
    ::testing::Values(ExitCase{"Success", 0, " [-p] 4 PNGs: ID(s) 4, 9-11\r\n", ""},
                      ExitCase{"SilentSuccess", 0, "", ""},
                      ExitCase{"FailureWithMessage", 3, "", "swfextract: damaged\n"},
                      ExitCase{"HighStatus", 255, "partial", "err"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleRunner, ArgumentsArriveUnchangedInTheChildsFolder) {
    TempFolder folder;
    // A shell would split, expand or run most of these. They arrive intact only when they are
    // passed on as a list.
    const std::vector<std::string> arguments = {"x\" -o \"/home/u/.bashrc.swf",
                                                "$HOME and $(rm -rf x) `id`",
                                                "two words",
                                                "",
                                                "-o",
                                                "semi;colon|pipe&amp>redirect",
                                                "line\nbreak",
                                                "'single'",
                                                "back\\slash",
                                                "*"};
    std::vector<std::string> probeArgs = {"args"};
    probeArgs.insert(probeArgs.end(), arguments.begin(), arguments.end());
    const fs::path callerFolder = fs::current_path();

    ConsoleResult r = ProcessConsoleRunner().Run(kProbe, probeArgs, folder.path().string());

    ASSERT_EQ(r.status, 0) << r.errorText << r.furtherText;
    std::vector<std::string> seen = SplitAtNul(r.output);
    // The helper prints its current folder first and then its arguments, hence one part more.
    // Fatal, because the lines below index into the parts.
    ASSERT_EQ(seen.size(), arguments.size() + 1);
    // The temporary folder may be reached through a symbolic link, while a process sees its
    // current folder resolved.
    EXPECT_EQ(fs::path(seen[0]), fs::canonical(folder.path()));
    EXPECT_EQ(std::vector<std::string>(seen.begin() + 1, seen.end()), arguments);
    EXPECT_EQ(fs::current_path(), callerFolder) << "the caller's folder must not change";
}

TEST(ConsoleRunner, RelativeProgramPathMeansTheCallersFolder) {
    TempFolder folder;
    const fs::path callerFolder = fs::current_path();
    // The program is given by its bare file name while the child's folder lies elsewhere. It is
    // found only if the path is resolved against the caller's folder before the child changes into
    // its own.
    fs::current_path(fs::path(kProbe).parent_path());
    ConsoleResult r = RunConsoleCommand(ConsoleCommand{
        fs::path(kProbe).filename().string(), {"exit", "0", "ok", ""}, folder.path().string()});
    // The current folder belongs to the whole process, so it is put back before anything is
    // checked.
    fs::current_path(callerFolder);
    EXPECT_EQ(r.status, 0) << r.errorText;
    EXPECT_EQ(r.output, "ok");
}

TEST(ConsoleRunner, ProgramThatCannotStartGivesErrorAndNoOutput) {
    TempFolder folder;
    const fs::path notExecutable = folder.path() / "tool";
    // The stream is a temporary and closes at the end of this statement. A file created this way
    // has no execute permission, which is what the second case needs.
    std::ofstream(notExecutable) << "#!/bin/sh\necho hi\n";
    struct Case {
        std::string program;
        std::string workingFolder;
    };
    for (const Case& c :
         {Case{(folder.path() / "missing").string(), ""}, Case{notExecutable.string(), ""},
          Case{kProbe, (folder.path() / "no-such-folder").string()}}) {
        ConsoleResult r =
            ProcessConsoleRunner().Run(c.program, {"exit", "0", "out", ""}, c.workingFolder);
        EXPECT_EQ(r.end, ConsoleEnd::CannotStart) << c.program;
        EXPECT_NE(r.status, 0) << c.program;
        EXPECT_NE(r.errorText, "") << c.program;
        EXPECT_EQ(r.output, "") << c.program;
    }
}

TEST(ConsoleRunner, ProgramPastTheTimeLimitIsEndedAndItsOutputDropped) {
    for (bool deafToTerm : {false, true}) {
        // The first value is the time limit. The second matters when the program ignores the
        // polite signal, as it does in the second round.
        ProcessConsoleRunner runner(
            ConsoleLimits{std::chrono::milliseconds(300), std::chrono::milliseconds(200)});
        std::vector<std::string> args = {"sleep", "30000"};
        if (deafToTerm) args.push_back("ignore-term");
        auto start = std::chrono::steady_clock::now();
        ConsoleResult r = runner.Run(kProbe, args, "");
        auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.end, ConsoleEnd::TimedOut) << "deaf to TERM: " << deafToTerm;
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.errorText, "");
        EXPECT_EQ(r.output, "") << "printed before the limit, still dropped";
        // Far above the 0.3 and 0.2 seconds configured, to allow for a busy machine, yet far below
        // the time the helper means to sleep.
        EXPECT_LT(elapsed, std::chrono::seconds(5));
    }
}

TEST(ConsoleRunner, TimeLimitEndsTheProgramsChildrenToo) {
    TempFolder folder;
    const fs::path pidFile = folder.path() / "child.pid";
    ProcessConsoleRunner runner(
        ConsoleLimits{std::chrono::milliseconds(500), std::chrono::milliseconds(200)});
    ConsoleResult r = runner.Run(kProbe, {"family", pidFile.string()}, "");
    ASSERT_EQ(r.end, ConsoleEnd::TimedOut);
    // Stays 0 when the file is missing, and the assertion then stops the test. This also matters
    // for the kill below, because pid 0 would address the test's own process group.
    pid_t child = 0;
    std::ifstream(pidFile) >> child;
    ASSERT_GT(child, 0) << "the child never started";
    // The orphan is reaped by whoever adopts it; give that a moment.
    for (int i = 0; i < 100 && ProcessRuns(child); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ProcessRuns(child));
    // Clean-up for a failed test, so that no stray process stays behind.
    if (ProcessRuns(child)) kill(child, SIGKILL);
}

TEST(ConsoleRunner, ProgramKilledFromOutsideIsAnError) {
    ConsoleResult r = ProcessConsoleRunner().Run(kProbe, {"signal"}, "");
    EXPECT_EQ(r.end, ConsoleEnd::Signalled);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.errorText, "");
}

TEST(ConsoleRunner, LargeOutputOnBothStreamsIsReadWithoutDeadlock) {
    // 3 << 20 is 3145728 bytes per stream. Reading one stream to its end before the other would
    // leave the child blocked on the full second pipe and both sides waiting.
    const long bytes = 3 << 20;  // far beyond a pipe's buffer
    ConsoleResult r = ProcessConsoleRunner().Run(kProbe, {"flood", std::to_string(bytes)}, "");
    ASSERT_EQ(r.status, 0) << r.errorText;
    EXPECT_EQ(r.output, std::string(bytes, 'o'));
    EXPECT_EQ(r.furtherText, std::string(bytes, 'e'));

    // The third limit caps the kept bytes per stream. The rest is dropped without turning the run
    // into an error, so the status is still 0.
    ProcessConsoleRunner capped(
        ConsoleLimits{std::chrono::seconds(120), std::chrono::seconds(2), 1000});
    ConsoleResult c = capped.Run(kProbe, {"flood", std::to_string(bytes)}, "");
    EXPECT_EQ(c.status, 0) << c.errorText;
    EXPECT_EQ(c.output, std::string(1000, 'o'));
    EXPECT_EQ(c.furtherText, std::string(1000, 'e'));
}

TEST(ConsoleRunner, RunsAtTheSameTimeKeepTheirOwnOutput) {
    constexpr int kJobs = 8;
    // Sized before the threads start, so no element moves while they run, and a thread writes only
    // to its own element.
    std::vector<ConsoleResult> results(kJobs);
    std::vector<std::thread> threads;
    ProcessConsoleRunner runner;
    for (int i = 0; i < kJobs; ++i) {
        // The index is captured by value because the loop changes it while earlier threads still
        // run. The single runner is shared on purpose.
        threads.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round)
                results[i] = runner.Run(kProbe,
                                        {"exit", std::to_string(i), "job " + std::to_string(i),
                                         "e" + std::to_string(i)},
                                        "");
        });
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < kJobs; ++i) {
        EXPECT_EQ(results[i].status, i);
        EXPECT_EQ(results[i].output, "job " + std::to_string(i));
        EXPECT_EQ(results[i].furtherText, "e" + std::to_string(i));
    }
}

TEST(ConsoleCommand, DisplayTextQuotesOnlyWhereNeeded) {
    ConsoleCommand c{
        "/app/SWFTools/swfextract", {"-p", "4", "/home/u/my clip.swf", "-o", "a\"b"}, "/app"};
    // The path is quoted for its space and the last argument for its quotation mark, which is also
    // escaped. Plain words stay bare.
    EXPECT_EQ(c.displayText(),
              "/app/SWFTools/swfextract -p 4 \"/home/u/my clip.swf\" -o \"a\\\"b\"");
}
