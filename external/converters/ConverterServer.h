#pragma once
// One converter kept running for one worker thread: `PROGRAM --serve`, started
// in the working folder a one-shot run would have, handed one run after
// another (ConverterProtocol.h). Each run gives the ConsoleResult a one-shot
// run of PROGRAM with the same arguments gives: its exit status and every
// line it wrote on standard error. The time limit counts per run. On a
// time-out, a stop or a crash the process's whole group is ended, the run
// ends as a one-shot run's would (TimedOut, Stopped, Signalled, or Exited
// when the converter exited in the middle), and the next run starts a fresh
// process. A reply that breaks the protocol is no reply: the process is
// ended and the run counts as a crash. The process is also replaced after
// kMaxRunsPerProcess runs, or once it has grown past kMaxResidentBytes, so
// that nothing a run leaks piles up over a long batch.
//
// Used by one thread at a time. The kernel ends a child when the thread that
// started it ends, so a process started by another thread is replaced first.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleRunner.h"
#include "FileDescriptor.h"

namespace glimmer {

class ConverterServer {
  public:
    static constexpr int kMaxRunsPerProcess = 500;
    static constexpr std::uint64_t kMaxResidentBytes = 256u << 20;

    ConverterServer(std::string program, std::string workingFolder, ConsoleLimits limits);
    // Closes the process's input, so that it ends by itself, and ends its
    // group if it has not within the kill grace.
    ~ConverterServer();
    ConverterServer(const ConverterServer&) = delete;
    ConverterServer& operator=(const ConverterServer&) = delete;

    ConsoleResult Run(const std::vector<std::string>& arguments);

    // The process that takes the next run; -1 when a fresh one will be started.
    pid_t ProcessId() const { return pid_; }

  private:
    bool Start(std::string& why);
    // Ends the process: politely, its input is closed and it is given the
    // kill grace to end by itself; otherwise it is killed at once.
    void End(bool politely);
    void Forget();
    bool Grown() const;

    std::string program_;
    std::string workingFolder_;
    ConsoleLimits limits_;
    pid_t pid_ = -1;
    FileDescriptor requests_, replies_, messages_, pidfd_;
    std::thread::id owner_;
    int runs_ = 0;
};

}  // namespace glimmer
