#pragma once
// Running one console program and keeping what it printed.
//
// The program is started directly from its path with an argument list —
// never through a shell — so no character of a document path can change
// what runs or how the arguments are split. Its working folder is set for
// the child only. Standard output and standard error are captured
// separately; the result belongs to the call, so jobs that run at the same
// time never see each other's output. A program that runs past the time
// limit, or when a stop is asked for, is ended with SIGTERM and, after a short
// grace, SIGKILL, sent to its whole process group so that its own children go
// too; and it is killed when the program that started it dies.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace glimmer {

// One program run as data: what the converter command lines produce.
struct ConsoleCommand {
    std::string program;                 // path of the executable, not looked up on PATH
    std::vector<std::string> arguments;  // argv[1..], passed as they are
    std::string workingFolder;           // the child's working folder; empty: the caller's

    // The command for messages and logs, each part in double quotes where it
    // holds blanks or quotes. Never executed.
    std::string displayText() const;

    bool operator==(const ConsoleCommand&) const = default;
};

enum class ConsoleEnd {
    Exited,       // the program ended by itself; status is its exit status
    CannotStart,  // missing, not executable, or the working folder is unusable
    TimedOut,     // ended by the runner after the time limit
    Signalled,    // ended by a signal from elsewhere
    Stopped,      // ended by the runner because a stop was asked for
};

struct ConsoleResult {
    // 0 exactly when the program exited with status 0; otherwise nonzero
    // (the exit status, or -1 when it did not exit by itself).
    int status = -1;
    ConsoleEnd end = ConsoleEnd::CannotStart;
    // Standard output; left empty whenever errorText is set.
    std::string output;
    // Standard error of the program.
    std::string furtherText;
    // The runner's own message when the program could not be started, was
    // killed or timed out; empty otherwise.
    std::string errorText;
};

struct ConsoleLimits {
    std::chrono::milliseconds timeLimit{120000};
    // Between SIGTERM and SIGKILL.
    std::chrono::milliseconds killGrace{2000};
    // Each captured stream keeps at most this many bytes; the rest is read and dropped.
    std::size_t maxCapturedBytes = 16u << 20;
    // When it turns true, the program's process group gets SIGTERM and,
    // after stopGrace, SIGKILL.
    const std::atomic<bool>* stop = nullptr;
    std::chrono::milliseconds stopGrace{300};
};

// The seam between the engine's routes and real processes: routes take a
// ConsoleRunner&, tests hand them a fake that replays recorded output.
class ConsoleRunner {
  public:
    virtual ~ConsoleRunner() = default;
    virtual ConsoleResult Run(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& workingFolder) const = 0;

    ConsoleResult Run(const ConsoleCommand& command) const {
        return Run(command.program, command.arguments, command.workingFolder);
    }

    // A runner for one worker thread of a run, used by that thread only and
    // dropped when the worker ends; null when this runner serves every
    // thread itself (as fakes do).
    virtual std::unique_ptr<ConsoleRunner> ForOneWorker() const { return nullptr; }
};

// Starts real processes (fork and exec), one per run. Safe to use from
// several threads at once. Its runner for one worker keeps the programs named
// in servingPrograms running between runs (WorkerConsoleRunner.h).
class ProcessConsoleRunner : public ConsoleRunner {
  public:
    explicit ProcessConsoleRunner(ConsoleLimits limits = {}, std::vector<std::string> servingPrograms = {})
        : limits_(limits), servingPrograms_(std::move(servingPrograms)) {}
    using ConsoleRunner::Run;
    ConsoleResult Run(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder) const override;
    std::unique_ptr<ConsoleRunner> ForOneWorker() const override;

  private:
    ConsoleLimits limits_;
    std::vector<std::string> servingPrograms_;
};

// Runs one command with real processes and the given limits.
ConsoleResult RunConsoleCommand(const ConsoleCommand& command, const ConsoleLimits& limits = {});

}  // namespace glimmer
