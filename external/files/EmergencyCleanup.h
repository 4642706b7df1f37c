#pragma once
// What must not outlive the program when it is ended at once (a second
// SIGINT or SIGTERM): the temporary files being written, the private work
// folder, and the process groups of the tools running. Each is registered
// while it exists; CleanUpNow() removes or ends all of them.
//
// Not for signal handlers: a program calls CleanUpNow() from an ordinary
// thread (the command line's signal-watching thread) and exits after it.

#include <string>
#include <sys/types.h>

namespace glimmer::emergency {

void AddTemporaryFile(const std::string& path);
void RemoveTemporaryFile(const std::string& path);
void AddFolder(const std::string& path);
void RemoveFolder(const std::string& path);
void AddProcessGroup(pid_t group);
void RemoveProcessGroup(pid_t group);

// Kills every registered process group, removes every registered temporary
// file and folder (with its content).
void CleanUpNow();

}  // namespace glimmer::emergency
