#pragma once
// The built command-line program as its tests run it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace glimmer::test {

// Runs the built program with an argument vector (no shell involved) and its
// standard input from a text.
inline ProgramRun RunCli(const std::vector<std::string>& args, const std::string& stdinText = "") {
    return RunProgram(GLIMMERDOC_CLI, args, stdinText);
}

// The JSON records of --json-lines output or a journal, one a line. A line
// that is no record fails the test, or with unreadable it is counted there.
inline std::vector<nlohmann::json> JsonRecords(const std::string& text, int* unreadable = nullptr) {
    std::vector<nlohmann::json> records;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        if (record.is_discarded() || !record.is_object()) {
            if (unreadable)
                ++*unreadable;
            else
                ADD_FAILURE() << "not a JSON record: " << line;
            continue;
        }
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace glimmer::test
