#pragma once
// The pieces of running a child program that the one-shot console runner
// and the kept-alive converter servers share: starting it in its own process
// group, watching for its end without reaping it, ending its group, and the
// texts its end gives. Within the console library only.

#include <sys/types.h>

#include <chrono>
#include <string>

#include "ConsoleRunner.h"

namespace glimmer::child {

using Clock = std::chrono::steady_clock;

// Starts command with input, output and error as its standard streams (input
// -1: /dev/null), in a process group of its own, killed when the starting
// thread dies, and registered for the emergency clean-up. Returns the pid,
// or -1 with why set to the message of a program that cannot start ("cannot
// start PROGRAM: reason"); nothing is left running then.
pid_t Start(const ConsoleCommand& command, int input, int output, int error, std::string& why);

// Whether the child has ended, without reaping it: while it is not reaped its
// process group id cannot be reused, so signals to the group stay safe.
bool HasEnded(pid_t pid);
// Waits until the child has ended or the time point has passed.
bool WaitForEnd(pid_t pid, int pidfd, Clock::time_point until);
// SIGTERM to the child's group, up to grace for it to end, then SIGKILL to
// the group (children that ignored SIGTERM go too). Does not reap.
void EndGroup(pid_t pid, int pidfd, std::chrono::milliseconds grace);
// Reaps the child and takes it off the emergency list; returns its wait status.
int Reap(pid_t pid);
// pidfd_open, or -1 on kernels before 5.3 (callers then poll every few ms).
int OpenPidFd(pid_t pid);

// Reads what is available from a non-blocking fd into `into`, keeping at most
// limit bytes; returns false at the end of the stream.
bool Drain(int fd, std::string& into, std::size_t limit);

// The end of a run that did not end by itself with a status (time-out, stop,
// signal) or did: sets end, status and errorText as the console runner always has.
void SetEnd(ConsoleResult& result, const std::string& program, bool timedOut, bool stopped,
            int waitStatus, std::chrono::milliseconds timeLimit);

}  // namespace glimmer::child
