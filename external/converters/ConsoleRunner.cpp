/*
 * Runs one program to its end while collecting its two output streams, and reports how it ended. A
 * single poll loop watches both pipes and, where the kernel offers one, a pidfd, until the program
 * is done, the deadline passes or a stop is asked for. The child stays unreaped throughout the
 * loop, so its process group can still be signalled; only then is it reaped and its status turned
 * into the result.
 */
#include "ConsoleRunner.h"

#include "ChildProcess.h"
#include "FileDescriptor.h"
#include "WorkerConsoleRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

namespace glimmer {

namespace {

using child::Clock;

// For reading, not for a shell: a $ causes quoting but is not escaped. Empty text becomes "", a b
// becomes "a b", and a"b becomes "a\"b".
std::string QuoteForDisplay(const std::string& text) {
    if (!text.empty() && text.find_first_of(" \t\"'\\$") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// Owns both ends. Only the read end is made non-blocking, because Drain reads until nothing is
// left and would otherwise hang past the deadline.
struct Pipe {
    FileDescriptor read, write;
    bool open() {
        int fds[2];
        // Close-on-exec: a child started at the same moment by another job
        // must not inherit this pipe, or our end would never see its end.
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read.reset(fds[0]);
        write.reset(fds[1]);
        ::fcntl(read.get(), F_SETFL, ::fcntl(read.get(), F_GETFL) | O_NONBLOCK);
        return true;
    }
};

}  // namespace

std::string ConsoleCommand::displayText() const {
    std::string text = QuoteForDisplay(program);
    for (const auto& a : arguments) text += " " + QuoteForDisplay(a);
    return text;
}

ConsoleResult RunConsoleCommand(const ConsoleCommand& command, const ConsoleLimits& limits) {
    ConsoleResult result;
    auto fail = [&](const std::string& message) {
        result.end = ConsoleEnd::CannotStart;
        result.status = -1;
        result.errorText = message;
        return result;
    };
    if (command.program.empty()) return fail("no program given");
    Pipe out, err;
    if (!out.open() || !err.open())
        return fail(std::string("cannot create a pipe: ") + std::strerror(errno));
    std::string why;
    const pid_t pid = child::Start(command, -1, out.write.get(), err.write.get(), why);
    // Our copies of the write ends must go, or the pipes would never report their end.
    out.write.reset();
    err.write.reset();
    if (pid < 0) return fail(why);

    FileDescriptor pidfd(child::OpenPidFd(pid));
    const auto deadline = Clock::now() + limits.timeLimit;
    bool outOpen = true, errOpen = true, ended = false, timedOut = false, stopped = false;
    // Once the program has ended, a child it left behind may still hold
    // the pipes; its output is waited for only this long.
    std::optional<Clock::time_point> pipesUntil;
    for (;;) {
        auto now = Clock::now();
        if (!ended && child::HasEnded(pid)) {
            ended = true;
            pipesUntil = now + std::chrono::milliseconds(500);
        }
        bool pipesDone = (!outOpen && !errOpen) || (pipesUntil && now >= *pipesUntil);
        // Tested before the deadline and the stop, so a run that is already complete counts as
        // finished. If a left-behind child holds a pipe of a program that ended at 2.0 s, the loop
        // leaves at 2.5 s.
        if (ended && pipesDone) break;
        if (now >= deadline) {
            timedOut = true;
            break;
        }
        if (limits.stop && limits.stop->load()) {
            stopped = true;
            break;
        }
        auto until = deadline;
        if (pipesUntil) until = std::min(until, *pipesUntil);
        // The cast rounds down, so with 0.4 ms left the wait would be 0 and the loop would spin;
        // the added 1 prevents that.
        long long wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
        // Without a pidfd nothing wakes the poll when the program ends, so HasEnded is asked every
        // few ms.
        if (pidfd.get() < 0 && !ended) wait = std::min<long long>(wait, 5);
        // A stop is looked for ten times a second.
        if (limits.stop) wait = std::min<long long>(wait, 100);

        pollfd fds[3];
        nfds_t count = 0;
        int outIndex = -1, errIndex = -1;
        if (outOpen) outIndex = static_cast<int>(count), fds[count++] = {out.read.get(), POLLIN, 0};
        if (errOpen) errIndex = static_cast<int>(count), fds[count++] = {err.read.get(), POLLIN, 0};
        if (!ended && pidfd.get() >= 0) fds[count++] = {pidfd.get(), POLLIN, 0};
        // Reached when the program runs on with both streams closed and there is no pidfd to wait
        // on.
        if (count == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(wait, 5)));
            continue;
        }
        int n = ::poll(fds, count, static_cast<int>(std::min<long long>(wait, 60000)));
        if (n < 0 && errno != EINTR) break;
        // Any event counts, since a closed pipe may report only a hang-up; Drain then finds the
        // end and clears the flag. Output beyond the limit is still read and dropped, so the
        // program does not block on a full pipe.
        if (outIndex >= 0 && fds[outIndex].revents)
            outOpen = child::Drain(out.read.get(), result.output, limits.maxCapturedBytes);
        if (errIndex >= 0 && fds[errIndex].revents)
            errOpen = child::Drain(err.read.get(), result.furtherText, limits.maxCapturedBytes);
    }
    // Closed before the group is ended, so a program blocked on a full pipe is released during its
    // grace time.
    out.read.reset();
    err.read.reset();

    if (timedOut || stopped)
        child::EndGroup(pid, pidfd.get(), stopped ? limits.stopGrace : limits.killGrace);
    const int status = child::Reap(pid);
    child::SetEnd(result, command.program, timedOut, stopped, status, limits.timeLimit);
    return result;
}

ConsoleResult ProcessConsoleRunner::Run(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        const std::string& workingFolder) const {
    return RunConsoleCommand(ConsoleCommand{program, arguments, workingFolder}, limits_);
}

// Null when no serving programs are set, so the caller must test the result.
std::unique_ptr<ConsoleRunner> ProcessConsoleRunner::ForOneWorker() const {
    if (servingPrograms_.empty()) return nullptr;
    return std::make_unique<WorkerConsoleRunner>(limits_, servingPrograms_);
}

}  // namespace glimmer
