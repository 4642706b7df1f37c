#include "Converter.h"

#include "EpubWriter.h"
#include "FictionBookReader.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace fb2toepub {
namespace {

void RemoveStaleOutput(const std::filesystem::path& out, std::ostream& err) {
    // unlink, not remove(): a directory given as OUT is the user's, not ours.
    if (::unlink(out.c_str()) != 0 && errno != ENOENT && errno != EISDIR)
        err << "fb2toepub: " << out.string() << ": cannot remove the old file: "
            << std::strerror(errno) << '\n';
}

}  // namespace

ExitCode Convert(const std::filesystem::path& book, const std::filesystem::path& out,
                 std::ostream& err) {
    try {
        const Book read = ReadFictionBookFile(book);
        for (const std::string& warning : read.warnings)
            err << "fb2toepub: " << book.string() << ": " << warning << '\n';
        WriteEpub(LayOutEpub(read, book.stem().string()), out);
        return kExitConverted;
    } catch (const ReadError& error) {
        err << "fb2toepub: " << error.what() << '\n';
        RemoveStaleOutput(out, err);
        return kExitUnreadableBook;
    } catch (const WriteError& error) {
        err << "fb2toepub: " << error.what() << '\n';
        RemoveStaleOutput(out, err);
        return kExitCannotWrite;
    } catch (const std::bad_alloc&) {
        err << "fb2toepub: " << book.string() << ": out of memory\n";
        RemoveStaleOutput(out, err);
        return kExitUnreadableBook;
    }
}

ExitCode RunCommandLine(const std::vector<std::string>& arguments, std::ostream& err) {
    if (arguments.size() != 2 || arguments[0].empty() || arguments[1].empty()) {
        err << "usage: fb2toepub BOOK.fb2 OUT.epub\n"
               "Converts a FictionBook 2 e-book into an EPUB that keeps every picture "
               "byte for byte.\n";
        return kExitUsage;
    }
    return Convert(arguments[0], arguments[1], err);
}

}  // namespace fb2toepub
