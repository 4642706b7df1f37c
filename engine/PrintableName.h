#pragma once
// Names that came from the file system or from inside a document, made safe
// to show to a person. A name may hold any byte but '/' and NUL: an ESC, a
// CR or a BS printed raw on a terminal moves the cursor, rewrites earlier
// lines or changes colours, and a line feed splits one log line into two
// that a reader takes for separate documents.

#include <string>
#include <string_view>

namespace glimmer {

// Whether the name can be shown as it stands: valid UTF-8 without any
// control character (C0, DEL, C1).
bool IsPrintableName(std::string_view name);

// The name itself when it is printable. Otherwise the whole name quoted as a
// terminal's ls quotes it (its shell-escape style): plain runs in single
// quotes, each control character or byte of invalid UTF-8 as $'\n', $'\033',
// $'\377'. A shell reading the text gets the exact bytes back:
//   "a\033b"  ->  'a'$'\033''b'
// Names without such characters are left alone even where ls would quote
// them (a space, a quote), so that ordinary names read as they always have.
std::string PrintableName(std::string_view name);

}  // namespace glimmer
