#pragma once
// The whole job of the fb2toepub program: one FictionBook in, one EPUB out.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace fb2toepub {

enum ExitCode : int {
    kExitConverted = 0,
    kExitUnreadableBook = 1,  // missing, not XML, not a FictionBook, damaged, refused
    kExitCannotWrite = 2,
    kExitUsage = 3,
};

// Converts book into an EPUB at out. Messages (the reason of a failure,
// pictures that were left out) go to err, one line each. On any failure
// nothing is left at out, not even an older file of that name, so that no
// stale package passes for this book's.
ExitCode Convert(const std::filesystem::path& book, const std::filesystem::path& out,
                 std::ostream& err);

// The command line: fb2toepub BOOK.fb2 OUT.epub (arguments without argv[0]).
ExitCode RunCommandLine(const std::vector<std::string>& arguments, std::ostream& err);

}  // namespace fb2toepub
