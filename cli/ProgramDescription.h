#pragma once
// --help's first lines: what the program does, with the kinds of documents it
// reads named from the table of kinds, so that a kind added there is named
// here without an edit.

#include <string>

namespace glimmer::cli {

// Lines of at most 80 columns, the last without a line end.
std::string ProgramDescription();

}  // namespace glimmer::cli
