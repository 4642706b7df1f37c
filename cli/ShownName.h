#pragma once
// How the text output shows a name from the file system or from inside a
// document: on a terminal a name with control characters is quoted, so that
// it cannot move the cursor or forge a line; to a pipe or a file it goes
// byte for byte, as the scripts reading it expect.

#include <string>

#include "PrintableName.h"

namespace glimmer::cli {

inline std::string ShownName(const std::string& name, bool onTerminal) {
    return onTerminal ? PrintableName(name) : name;
}

}  // namespace glimmer::cli
