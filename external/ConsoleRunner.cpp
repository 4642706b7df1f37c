#include "ConsoleRunner.h"

#include "FileDescriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

std::string QuoteForDisplay(const std::string& text) {
    if (!text.empty() && text.find_first_of(" \t\"'\\$") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, err.write.get(), 2);
    if (!command.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, command.workingFolder.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so that a time-out can end the program's
    // children too; no blocked signals, and none of the signals a front end
    // may ignore stays ignored in the child.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM}) sigaddset(&defaults, s);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    std::vector<char*> argv;
    argv.push_back(program.data());
    std::vector<std::string> arguments = command.arguments;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    out.write.reset();
    err.write.reset();
    if (rc != 0) {
        std::string message = "cannot start " + command.program;
        if (!command.workingFolder.empty()) message += " in " + command.workingFolder;
        return fail(message + ": " + std::strerror(rc));
    }

    // -1 on kernels before 5.3: then the loop looks for the end every few ms.
    FileDescriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    const auto deadline = Clock::now() + limits.timeLimit;
    bool outOpen = true, errOpen = true, ended = false, timedOut = false;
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
        auto until = deadline;
        if (pipesUntil) until = std::min(until, *pipesUntil);
        long long wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
        if (pidfd.get() < 0 && !ended) wait = std::min<long long>(wait, 5);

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

    if (timedOut) {
        ::kill(-pid, SIGTERM);
        WaitForEnd(pid, pidfd.get(), Clock::now() + limits.killGrace);
        // Still before the reaping: children that ignored SIGTERM go now.
        ::kill(-pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    if (timedOut) {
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
