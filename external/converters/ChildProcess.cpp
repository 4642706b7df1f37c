#include "ChildProcess.h"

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
#include <thread>
#include <vector>

#include "EmergencyCleanup.h"
#include "FileDescriptor.h"

extern char** environ;

namespace glimmer::child {

namespace {

std::string Seconds(std::chrono::milliseconds ms) {
    if (ms.count() % 1000 == 0) return std::to_string(ms.count() / 1000) + " s";
    return std::to_string(ms.count()) + " ms";
}

}  // namespace

pid_t Start(const ConsoleCommand& command, int input, int output, int error, std::string& why) {
    if (command.program.empty()) {
        why = "no program given";
        return -1;
    }
    // The child changes into its working folder before it starts the
    // program, so a relative program path is made absolute here, against
    // the caller's folder.
    std::string program = command.program;
    if (program.front() != '/') {
        std::error_code ec;
        auto absolute = std::filesystem::absolute(program, ec);
        if (!ec) program = absolute.string();
    }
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
    int startupFds[2];
    if (::pipe2(startupFds, O_CLOEXEC) != 0) {
        why = std::string("cannot create a pipe: ") + std::strerror(errno);
        return -1;
    }
    FileDescriptor startupRead(startupFds[0]), startupWrite(startupFds[1]);
    sigset_t none;
    sigemptyset(&none);
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Its own process group, so that a stop or a time-out ends the
        // program's children too; killed when the thread that started it
        // dies, so that no converter outlives a program that was killed.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM})
            ::sigaction(s, &standard, nullptr);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (input < 0) input = ::open("/dev/null", O_RDONLY);
        if (input >= 0) ::dup2(input, 0);
        ::dup2(output, 1);
        ::dup2(error, 2);
        int step = 0;
        if (folder && ::chdir(folder) != 0) step = 1;
        if (step == 0) ::execve(argv[0], argv.data(), environ);
        int report[2] = {step, errno};
        ssize_t ignored = ::write(startupWrite.get(), report, sizeof report);
        (void)ignored;
        ::_exit(127);
    }
    const int forkError = errno;
    if (pid > 0) {
        // Also from this side, so that a stop right after the fork finds the group.
        ::setpgid(pid, pid);
        emergency::AddProcessGroup(pid);
    }
    startupWrite.reset();
    if (pid < 0) {
        why = "cannot start " + command.program + ": " + std::strerror(forkError);
        return -1;
    }
    int report[2] = {0, 0};
    ssize_t got;
    while ((got = ::read(startupRead.get(), report, sizeof report)) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof report)) {
        Reap(pid);
        why = "cannot start " + command.program;
        if (report[0] == 1 || folder) why += " in " + command.workingFolder;
        why += std::string(": ") + std::strerror(report[1]);
        return -1;
    }
    return pid;
}

bool HasEnded(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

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

void EndGroup(pid_t pid, int pidfd, std::chrono::milliseconds grace) {
    ::kill(-pid, SIGTERM);
    WaitForEnd(pid, pidfd, Clock::now() + grace);
    // Still before the reaping: children that ignored SIGTERM go now.
    ::kill(-pid, SIGKILL);
}

int Reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    emergency::RemoveProcessGroup(pid);
    return status;
}

int OpenPidFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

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

void SetEnd(ConsoleResult& result, const std::string& program, bool timedOut, bool stopped,
            int waitStatus, std::chrono::milliseconds timeLimit) {
    if (stopped) {
        result.end = ConsoleEnd::Stopped;
        result.status = -1;
        result.errorText = program + " was stopped";
    } else if (timedOut) {
        result.end = ConsoleEnd::TimedOut;
        result.status = -1;
        result.errorText =
            program + " did not finish within " + Seconds(timeLimit) + " and was ended";
    } else if (WIFEXITED(waitStatus)) {
        result.end = ConsoleEnd::Exited;
        result.status = WEXITSTATUS(waitStatus);
    } else {
        result.end = ConsoleEnd::Signalled;
        result.status = -1;
        result.errorText = program + " was ended by signal " +
                           std::to_string(WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0);
    }
    if (!result.errorText.empty()) result.output.clear();
}

}  // namespace glimmer::child
