#pragma once
// The console runner of one worker thread of a run. Programs that take
// `--serve` (ServingConverterPrograms) run through one kept-alive
// ConverterServer each, per program and working folder, so that a batch pays
// their start once per worker instead of once per document; every other
// program runs once, as ProcessConsoleRunner runs it. The results are those
// of one-shot runs either way. The servers end with the runner, when the
// worker ends. Used by one thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleRunner.h"
#include "ConverterServer.h"

namespace glimmer {

class WorkerConsoleRunner : public ConsoleRunner {
  public:
    WorkerConsoleRunner(ConsoleLimits limits, std::vector<std::string> servingPrograms);
    using ConsoleRunner::Run;
    ConsoleResult Run(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder) const override;

  private:
    ConsoleLimits limits_;
    std::vector<std::string> servingPrograms_;
    // By program and working folder. Run is const for the interface's sake;
    // the servers are this worker's own state.
    mutable std::map<std::pair<std::string, std::string>, std::unique_ptr<ConverterServer>>
        servers_;
};

}  // namespace glimmer
