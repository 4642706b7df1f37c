#pragma once
// The built command-line program as its tests run it.

#include <string>
#include <vector>

#include "TestSupport.h"

namespace glimmer::test {

// Runs the built program with an argument vector (no shell involved) and its
// standard input from a text.
inline ProgramRun RunCli(const std::vector<std::string>& args, const std::string& stdinText = "") {
    return RunProgram(GLIMMERDOC_CLI, args, stdinText);
}

}  // namespace glimmer::test
