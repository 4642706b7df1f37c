/*
 * Runs one conversion from the command line to the exit status. The whole book is read into memory
 * first, then its warnings are reported, and only then is the package laid out and written, so a
 * book that cannot be read never gets as far as opening the output. Reader and writer signal
 * failure by exceptions, which are turned here into a message, the removal of an older output file
 * and a status.
 */
#include "Converter.h"

#include "EpubWriter.h"
#include "FictionBookReader.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace fb2toepub {
namespace {

using glimmer::tool::OneLine;

void Say(std::ostream& err, const std::string& message) {
    err << "fb2toepub: " << OneLine(message) << '\n';
}

// A missing file (ENOENT) is already the wanted state, and Linux answers EISDIR for a directory,
// so both pass without a message.
void RemoveStaleOutput(const std::filesystem::path& out, std::ostream& err) {
    // unlink, not remove(): a directory given as OUT is the user's, not ours.
    if (::unlink(out.c_str()) != 0 && errno != ENOENT && errno != EISDIR)
        Say(err, out.string() + ": cannot remove the old file: " + std::strerror(errno));
}

}  // namespace

ExitCode Convert(const std::filesystem::path& book, const std::filesystem::path& out,
                 std::ostream& err) {
    try {
        const Book read = ReadFictionBookFile(book);
        for (const std::string& warning : read.warnings) Say(err, book.string() + ": " + warning);
        if (!read.damage.empty())
            Say(err, book.string() + ": " + read.damage + "; what came before is written");
        // The entries point into the picture bytes of read, which therefore has to live until
        // WriteEpub returns. The stem becomes the title if the book has none: shelf/tale.fb2 gives
        // "tale".
        WriteEpub(LayOutEpub(read, book.stem().string()), out);
        return read.warnings.empty() && read.damage.empty() ? glimmer::tool::kExitDone
                                                             : glimmer::tool::kExitDamagedInput;
    } catch (const ReadError& error) {
        Say(err, error.what());
        RemoveStaleOutput(out, err);
        return glimmer::tool::kExitDamagedInput;
    } catch (const WriteError& error) {
        Say(err, error.what());
        RemoveStaleOutput(out, err);
        return glimmer::tool::kExitCannotWrite;
    } catch (const std::bad_alloc&) {
        Say(err, book.string() + ": out of memory");
        RemoveStaleOutput(out, err);
        return glimmer::tool::kExitDamagedInput;
    }
}

ExitCode RunCommandLine(const std::vector<std::string>& arguments, std::ostream& err) {
    if (arguments.size() != 2 || arguments[0].empty() || arguments[1].empty()) {
        Say(err, "usage: fb2toepub BOOK.fb2 OUT.epub (converts a FictionBook 2 e-book into an "
                 "EPUB that keeps every picture byte for byte)");
        return glimmer::tool::kExitUsage;
    }
    return Convert(arguments[0], arguments[1], err);
}

}  // namespace fb2toepub
