#pragma once
// The whole job of the fb2toepub program: one FictionBook in, one EPUB out.
//
// Exit status as all our tools give it (ToolExitCodes.h): 0 converted; 1
// damaged input: a picture left out (not valid base64, empty, cut off) or a
// book damaged after some content, and the EPUB is written with what was
// read; or a book that cannot be read at all (missing, not XML, not a
// FictionBook, entities declared, nothing readable before the damage), and
// nothing is written; 2 wrong command line; 4 the EPUB cannot be written.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "ToolExitCodes.h"

namespace fb2toepub {

using glimmer::tool::ExitCode;

// Converts book into an EPUB at out. Messages (the reason of a failure,
// pictures that were left out) go to err, one line each, starting with
// "fb2toepub: ". Whenever no EPUB is written, nothing is left at out, not
// even an older file of that name, so that no stale package passes for this
// book's.
ExitCode Convert(const std::filesystem::path& book, const std::filesystem::path& out,
                 std::ostream& err);

// The command line: fb2toepub BOOK.fb2 OUT.epub (arguments without argv[0]).
ExitCode RunCommandLine(const std::vector<std::string>& arguments, std::ostream& err);

}  // namespace fb2toepub
