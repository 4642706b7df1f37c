/*
 * Routes each command to a one-shot process or to a converter server created on first use and
 * kept.
 */
#include "WorkerConsoleRunner.h"

#include <algorithm>

namespace glimmer {

WorkerConsoleRunner::WorkerConsoleRunner(ConsoleLimits limits,
                                         std::vector<std::string> servingPrograms)
    : limits_(limits), servingPrograms_(std::move(servingPrograms)) {}

ConsoleResult WorkerConsoleRunner::Run(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const std::string& workingFolder) const {
    // Compares exact strings, so another spelling of a listed program's path runs one-shot.
    if (std::find(servingPrograms_.begin(), servingPrograms_.end(), program) ==
        servingPrograms_.end())
        return RunConsoleCommand(ConsoleCommand{program, arguments, workingFolder}, limits_);
    // A new pair gets a null entry here; if construction then throws, the next call tries again.
    std::unique_ptr<ConverterServer>& server = servers_[{program, workingFolder}];
    if (!server) server = std::make_unique<ConverterServer>(program, workingFolder, limits_);
    return server->Run(arguments);
}

}  // namespace glimmer
