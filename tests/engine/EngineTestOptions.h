#pragma once
// Engine options as the route tests need them, field by field, so that a new
// option does not touch every test.

#include <atomic>
#include <memory>
#include <string>

#include "ConsoleRunner.h"
#include "ExtractionEngine.h"

namespace glimmer::test {

inline EngineOptions TestOptions(
    const std::string& workFolder, const std::string& appFolder,
    std::shared_ptr<const ConsoleRunner> runner = nullptr,
    std::function<void(const ExtractionJob&, const std::string&)> passwordNotice = {},
    const std::atomic<bool>* stop = nullptr) {
    EngineOptions options;
    options.WorkFolder = workFolder;
    options.AppFolder = appFolder;
    options.Runner = std::move(runner);
    options.PasswordNotice = std::move(passwordNotice);
    options.StopRequested = stop;
    return options;
}

}  // namespace glimmer::test
