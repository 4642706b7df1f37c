#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "CliRun.h"
#include "EmergencyCleanup.h"
#include "LocalTimeZone.h"

namespace {

std::atomic<bool> g_stopRequested{false};
std::atomic<bool> g_outputClosed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// The reader of our output went away (`glimmerdoc-cli ... | head -1`): the
// run stops as at a first SIGINT, so that the pictures in progress and the
// work folder are cleaned up, instead of the process dying at once in the
// middle of a write. Further writes fail with EPIPE and raise it again,
// which changes nothing.
void OnBrokenPipe(int) {
    g_outputClosed.store(true);
    g_stopRequested.store(true);
}

// SIGINT and SIGTERM are taken by one thread of their own (sigwait), not by
// a handler, so that a second signal can clean up with ordinary calls: the
// first asks the run to stop (the pictures in progress are abandoned, their
// temporary files removed, the converters ended); the second kills the
// converters, removes the temporary files and the work folder, and ends the
// program at once.
void WatchSignals(sigset_t signals) {
    for (int seen = 0;;) {
        int signalNumber = 0;
        if (::sigwait(&signals, &signalNumber) != 0) continue;
        if (++seen == 1) {
            g_stopRequested.store(true);
            continue;
        }
        glimmer::emergency::CleanUpNow();
        ::_exit(130);
    }
}

}  // namespace

int main(int argc, char** argv) {
    glimmer::NameTheLocalTimeZone();
    // Blocked before any other thread starts, so that every thread inherits
    // the mask and only the watcher receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(WatchSignals, signals).detach();
    // A handler, not SIG_IGN: the converters started later get the default
    // back at exec, and a handler set by this thread serves all of them.
    struct sigaction brokenPipe {};
    brokenPipe.sa_handler = OnBrokenPipe;
    sigemptyset(&brokenPipe.sa_mask);
    ::sigaction(SIGPIPE, &brokenPipe, nullptr);

    std::ios::sync_with_stdio(true);
    glimmer::cli::CliEnvironment env{std::cin, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1,
                                     &g_stopRequested, ::isatty(STDOUT_FILENO) == 1, &g_outputClosed};
    return glimmer::cli::RunCli(argc, argv, env);
}
