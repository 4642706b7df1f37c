#include "ConverterServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "ChildProcess.h"
#include "ConverterProtocol.h"

namespace glimmer {

namespace {

using child::Clock;

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A pipe whose read end is ours (non-blocking) and whose write end goes to the child.
bool OpenPipe(FileDescriptor& ours, FileDescriptor& theirs) {
    int fds[2];
    // Close-on-exec: a child started at the same moment by another worker
    // must not inherit this pipe, or our end would never see its end.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    ours.reset(fds[0]);
    theirs.reset(fds[1]);
    SetNonBlocking(ours.get());
    return true;
}

}  // namespace

ConverterServer::ConverterServer(std::string program, std::string workingFolder,
                                 ConsoleLimits limits)
    : program_(std::move(program)), workingFolder_(std::move(workingFolder)), limits_(limits) {}

ConverterServer::~ConverterServer() { End(true); }

bool ConverterServer::Start(std::string& why) {
    // The requests go over a socket rather than a pipe: a converter that
    // died while idle then fails the send (MSG_NOSIGNAL) instead of
    // raising SIGPIPE in the engine.
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        why = std::string("cannot create a socket: ") + std::strerror(errno);
        return false;
    }
    FileDescriptor requests(pair[0]), theirInput(pair[1]);
    FileDescriptor replies, theirOutput, messages, theirError;
    if (!OpenPipe(replies, theirOutput) || !OpenPipe(messages, theirError)) {
        why = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    const ConsoleCommand command{program_, {"--serve"}, workingFolder_};
    const pid_t pid =
        child::Start(command, theirInput.get(), theirOutput.get(), theirError.get(), why);
    if (pid < 0) return false;
    SetNonBlocking(requests.get());
    pid_ = pid;
    requests_ = std::move(requests);
    replies_ = std::move(replies);
    messages_ = std::move(messages);
    pidfd_.reset(child::OpenPidFd(pid));
    owner_ = std::this_thread::get_id();
    runs_ = 0;
    return true;
}

void ConverterServer::Forget() {
    pid_ = -1;
    requests_.reset();
    replies_.reset();
    messages_.reset();
    pidfd_.reset();
}

void ConverterServer::End(bool politely) {
    if (pid_ < 0) return;
    requests_.reset();
    if (politely) child::WaitForEnd(pid_, pidfd_.get(), Clock::now() + limits_.killGrace);
    // Not reaped yet, so the group is still its own: whatever is left of it goes.
    ::kill(-pid_, SIGKILL);
    child::Reap(pid_);
    Forget();
}

bool ConverterServer::Grown() const {
    std::ifstream statm("/proc/" + std::to_string(pid_) + "/statm");
    std::uint64_t size = 0, resident = 0;
    if (!(statm >> size >> resident)) return false;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) > kMaxResidentBytes;
}

ConsoleResult ConverterServer::Run(const std::vector<std::string>& arguments) {
    ConsoleResult result;
    // A process that ended while idle, or that belongs to another thread,
    // takes no run.
    if (pid_ >= 0 && (owner_ != std::this_thread::get_id() || child::HasEnded(pid_))) End(false);
    if (pid_ < 0) {
        std::string why;
        if (!Start(why)) {
            result.end = ConsoleEnd::CannotStart;
            result.status = -1;
            result.errorText = why;
            return result;
        }
    }
    // Whatever came on standard error while idle belongs to no run.
    std::string idle;
    child::Drain(messages_.get(), idle, 0);

    std::string pending = serve::EncodeRequest(arguments);
    std::string replyBytes;
    serve::Reply reply;
    std::string broken;
    const auto deadline = Clock::now() + limits_.timeLimit;
    bool replied = false, timedOut = false, stopped = false, repliesOpen = true,
         messagesOpen = true;
    for (;;) {
        if (child::HasEnded(pid_)) break;
        const auto now = Clock::now();
        if (now >= deadline) {
            timedOut = true;
            break;
        }
        if (limits_.stop && limits_.stop->load()) {
            stopped = true;
            break;
        }
        long long wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        if (pidfd_.get() < 0) wait = std::min<long long>(wait, 5);
        // A stop is looked for ten times a second.
        if (limits_.stop) wait = std::min<long long>(wait, 100);

        pollfd fds[4];
        nfds_t count = 0;
        int repliesIndex = -1, messagesIndex = -1, requestsIndex = -1;
        if (repliesOpen)
            repliesIndex = static_cast<int>(count), fds[count++] = {replies_.get(), POLLIN, 0};
        if (messagesOpen)
            messagesIndex = static_cast<int>(count), fds[count++] = {messages_.get(), POLLIN, 0};
        if (!pending.empty())
            requestsIndex = static_cast<int>(count), fds[count++] = {requests_.get(), POLLOUT, 0};
        if (pidfd_.get() >= 0) fds[count++] = {pidfd_.get(), POLLIN, 0};
        const int n = ::poll(fds, count, static_cast<int>(std::min<long long>(wait, 60000)));
        if (n < 0 && errno != EINTR) break;
        if (n <= 0) continue;
        if (requestsIndex >= 0 && fds[requestsIndex].revents) {
            const ssize_t sent =
                ::send(requests_.get(), pending.data(), pending.size(), MSG_NOSIGNAL);
            if (sent > 0) pending.erase(0, static_cast<std::size_t>(sent));
            // A converter that no longer reads: its end is seen above.
            else if (sent < 0 && errno != EAGAIN && errno != EINTR)
                pending.clear();
        }
        if (messagesIndex >= 0 && fds[messagesIndex].revents)
            messagesOpen =
                child::Drain(messages_.get(), result.furtherText, limits_.maxCapturedBytes);
        if (repliesIndex >= 0 && fds[repliesIndex].revents) {
            // One reply is all that may come: more than a frame's worth is kept
            // only so that the parse can call it broken.
            repliesOpen = child::Drain(replies_.get(), replyBytes, 64);
            std::size_t used = 0;
            const serve::FrameState state = serve::ParseReply(replyBytes, reply, used, broken);
            if (state == serve::FrameState::Complete && used != replyBytes.size())
                broken = "bytes after a reply";
            else if (state == serve::FrameState::Complete)
                replied = true;
            if (replied || !broken.empty()) break;
            // The replies closed without a reply: the converter is ending.
            if (!repliesOpen) {
                child::WaitForEnd(pid_, pidfd_.get(),
                                  std::min(deadline, Clock::now() + limits_.killGrace));
                if (!child::HasEnded(pid_)) broken = "its replies ended without a reply";
                break;
            }
        }
    }
    // Its messages are all in the pipe by now: written before the reply, or
    // before the process ended.
    if (messagesOpen) child::Drain(messages_.get(), result.furtherText, limits_.maxCapturedBytes);
    // Ended from outside right after its reply: the run itself was complete.
    if (!replied && !timedOut && !stopped && broken.empty() && repliesOpen) {
        child::Drain(replies_.get(), replyBytes, 64);
        std::size_t used = 0;
        std::string ignored;
        replied =
            serve::ParseReply(replyBytes, reply, used, ignored) == serve::FrameState::Complete &&
            used == replyBytes.size();
    }

    if (replied && !timedOut && !stopped) {
        result.end = ConsoleEnd::Exited;
        result.status = reply.exitStatus;
        if (++runs_ >= kMaxRunsPerProcess || child::HasEnded(pid_) || Grown()) End(true);
        return result;
    }
    if (!broken.empty()) {
        End(false);
        result.end = ConsoleEnd::Signalled;
        result.status = -1;
        result.errorText =
            program_ + " broke the converter protocol (" + broken + ") and was ended";
        return result;
    }
    if (timedOut || stopped)
        child::EndGroup(pid_, pidfd_.get(), stopped ? limits_.stopGrace : limits_.killGrace);
    else
        ::kill(
            -pid_,
            SIGKILL);  // the process ended in the middle of the run: what it left behind goes too
    const int status = child::Reap(pid_);
    Forget();
    child::SetEnd(result, program_, timedOut, stopped, status, limits_.timeLimit);
    return result;
}

}  // namespace glimmer
