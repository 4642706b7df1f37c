#pragma once
// --list-kinds: the table of document kinds, for people and for the build
// (the desktop entry's MimeType line and the README's table are checked
// against it).

#include <ostream>

namespace glimmer::cli {

// One line per kind: the kind's name, its suffixes (blank-separated), its
// media types (';'-separated) and what is taken from it, separated by tabs.
void PrintKinds(std::ostream& out);
// The same as a JSON array of {name, suffixes, media_types, route, what_is_taken}.
void PrintKindsJson(std::ostream& out);

}  // namespace glimmer::cli
