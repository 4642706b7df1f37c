#include "ConsoleRunner.h"

#include "EmergencyCleanup.h"
#include "FileDescriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

extern char** environ;

namespace glimmer {

namespace {

using Clock = std::chrono::steady_clock;

// Empty text becomes a pair of quotes so that it stays visible. Only quotes and backslashes are
// escaped: a\b becomes "a\\b", while a dollar sign merely causes the quoting.
std::string QuoteForDisplay(const std::string& text) {
    if (!text.empty() && text.find_first_of(" \t\"'\\$") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The read end is non-blocking because child::Drain reads until nothing is left, which would
// otherwise stall the loop; the write end given to the child stays blocking.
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

// Reads what is available; returns false at the end of the stream.
bool Drain(int fd, std::string& into, std::size_t limit) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(n),
                                                     limit > into.size() ? limit - into.size() : 0);
            into.append(buffer, keep);
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Whether the child has ended, without reaping it: while it is not reaped
// its process group id cannot be reused, so signals to the group stay safe.
bool HasEnded(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// Waits until the child has ended or the time point has passed.
bool WaitForEnd(pid_t pid, int pidfd, Clock::time_point until) {
    while (!HasEnded(pid)) {
        auto now = Clock::now();
        if (now >= until) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 5)));
        }
    }
    return true;
}

std::string Seconds(std::chrono::milliseconds ms) {
    if (ms.count() % 1000 == 0) return std::to_string(ms.count() / 1000) + " s";
    return std::to_string(ms.count()) + " ms";
}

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
    // The child changes into its working folder before it starts the
    // program, so a relative program path is made absolute here, against
    // the caller's folder.
    std::string program = command.program;
    if (program.front() != '/') {
        std::error_code ec;
        auto absolute = std::filesystem::absolute(program, ec);
        if (!ec) program = absolute.string();
    }

    Pipe out, err;
    if (!out.open() || !err.open())
        return fail(std::string("cannot create a pipe: ") + std::strerror(errno));

    // Everything the child needs is made before the fork: between fork and
    // exec only async-signal-safe calls are allowed in a threaded program.
    std::vector<char*> argv;
    argv.push_back(program.data());
    std::vector<std::string> arguments = command.arguments;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    const char* folder = command.workingFolder.empty() ? nullptr : command.workingFolder.c_str();
    // The child writes errno here when it cannot start the program; the
    // pipe closes on exec, so no bytes means the program runs.
    Pipe startup;
    if (!startup.open()) return fail(std::string("cannot create a pipe: ") + std::strerror(errno));
    sigset_t none;
    sigemptyset(&none);
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Its own process group, so that a stop or a time-out ends the
        // program's children too; killed when this thread's process dies,
        // so that no converter outlives a program that was killed.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM}) ::sigaction(s, &standard, nullptr);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        int input = ::open("/dev/null", O_RDONLY);
        if (input >= 0) ::dup2(input, 0);
        ::dup2(out.write.get(), 1);
        ::dup2(err.write.get(), 2);
        int step = 0;
        if (folder && ::chdir(folder) != 0) step = 1;
        if (step == 0) ::execve(argv[0], argv.data(), environ);
        int report[2] = {step, errno};
        ssize_t ignored = ::write(startup.write.get(), report, sizeof report);
        (void)ignored;
        ::_exit(127);
    }
    const int forkError = errno;
    if (pid > 0) {
        // Also from this side, so that a stop right after the fork finds the group.
        ::setpgid(pid, pid);
        emergency::AddProcessGroup(pid);
    }
    out.write.reset();
    err.write.reset();
    startup.write.reset();
    if (pid < 0) return fail("cannot start " + command.program + ": " + std::strerror(forkError));
    int report[2] = {0, 0};
    ::fcntl(startup.read.get(), F_SETFL, ::fcntl(startup.read.get(), F_GETFL) & ~O_NONBLOCK);
    ssize_t got;
    while ((got = ::read(startup.read.get(), report, sizeof report)) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof report)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        emergency::RemoveProcessGroup(pid);
        std::string message = "cannot start " + command.program;
        if (report[0] == 1 || folder) message += " in " + command.workingFolder;
        return fail(message + ": " + std::strerror(report[1]));
    }

    // -1 on kernels before 5.3: then the loop looks for the end every few ms.
    FileDescriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    const auto deadline = Clock::now() + limits.timeLimit;
    bool outOpen = true, errOpen = true, ended = false, timedOut = false, stopped = false;
    // Once the program has ended, a child it left behind may still hold
    // the pipes; its output is waited for only this long.
    std::optional<Clock::time_point> pipesUntil;
    for (;;) {
        auto now = Clock::now();
        if (!ended && HasEnded(pid)) {
            ended = true;
            pipesUntil = now + std::chrono::milliseconds(500);
        }
        bool pipesDone = (!outOpen && !errOpen) || (pipesUntil && now >= *pipesUntil);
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
        long long wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
        if (pidfd.get() < 0 && !ended) wait = std::min<long long>(wait, 5);
        // A stop is looked for ten times a second.
        if (limits.stop) wait = std::min<long long>(wait, 100);

        pollfd fds[3];
        nfds_t count = 0;
        int outIndex = -1, errIndex = -1;
        if (outOpen) outIndex = static_cast<int>(count), fds[count++] = {out.read.get(), POLLIN, 0};
        if (errOpen) errIndex = static_cast<int>(count), fds[count++] = {err.read.get(), POLLIN, 0};
        if (!ended && pidfd.get() >= 0) fds[count++] = {pidfd.get(), POLLIN, 0};
        if (count == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(wait, 5)));
            continue;
        }
        int n = ::poll(fds, count, static_cast<int>(std::min<long long>(wait, 60000)));
        if (n < 0 && errno != EINTR) break;
        if (outIndex >= 0 && fds[outIndex].revents)
            outOpen = Drain(out.read.get(), result.output, limits.maxCapturedBytes);
        if (errIndex >= 0 && fds[errIndex].revents)
            errOpen = Drain(err.read.get(), result.furtherText, limits.maxCapturedBytes);
    }
    out.read.reset();
    err.read.reset();

    if (timedOut || stopped) {
        ::kill(-pid, SIGTERM);
        WaitForEnd(pid, pidfd.get(), Clock::now() + (stopped ? limits.stopGrace : limits.killGrace));
        // Still before the reaping: children that ignored SIGTERM go now.
        ::kill(-pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    emergency::RemoveProcessGroup(pid);

    if (stopped) {
        result.end = ConsoleEnd::Stopped;
        result.status = -1;
        result.errorText = command.program + " was stopped";
    } else if (timedOut) {
        result.end = ConsoleEnd::TimedOut;
        result.status = -1;
        result.errorText = command.program + " did not finish within " + Seconds(limits.timeLimit) +
                           " and was ended";
    } else if (WIFEXITED(status)) {
        result.end = ConsoleEnd::Exited;
        result.status = WEXITSTATUS(status);
    } else {
        result.end = ConsoleEnd::Signalled;
        result.status = -1;
        result.errorText = command.program + " was ended by signal " +
                           std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    if (!result.errorText.empty()) result.output.clear();
    return result;
}

ConsoleResult ProcessConsoleRunner::Run(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        const std::string& workingFolder) const {
    return RunConsoleCommand(ConsoleCommand{program, arguments, workingFolder}, limits_);
}

}  // namespace glimmer
