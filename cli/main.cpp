#include <atomic>
#include <csignal>
#include <iostream>
#include <unistd.h>

#include "CliRun.h"

namespace {
std::atomic<bool> g_stopRequested{false};

extern "C" void RequestStop(int signalNumber) {
    // The first signal lets the documents in progress finish and removes the
    // work folder; a second one ends the program at once.
    g_stopRequested.store(true);
    std::signal(signalNumber, SIG_DFL);
}
}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    std::ios::sync_with_stdio(true);
    glimmer::cli::CliEnvironment env{std::cin, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1,
                                     &g_stopRequested, ::isatty(STDOUT_FILENO) == 1};
    return glimmer::cli::RunCli(argc, argv, env);
}
