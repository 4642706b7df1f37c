#pragma once
// The whole command-line program over injected streams, so tests compare
// exact output.

#include <atomic>
#include <istream>
#include <ostream>

namespace glimmer::cli {

struct CliEnvironment {
    std::istream& in;   // for --files-from -
    std::ostream& out;  // log lines, headline, JSON
    std::ostream& err;  // messages, progress
    bool errIsTerminal = false;                        // the progress bar is drawn on err
    const std::atomic<bool>* stopRequested = nullptr;  // set by SIGINT/SIGTERM
    bool outIsTerminal = false;                        // out shares the terminal with the bar
    const std::atomic<bool>* outputClosed = nullptr;   // set by SIGPIPE (which also sets stopRequested)
};

// Returns the exit status (see CliOptions.h).
int RunCli(int argc, const char* const* argv, const CliEnvironment& env);

}  // namespace glimmer::cli
