#pragma once
// Lays a Book out as an EPUB 3 package and writes it.
//
// The package: "mimetype" first and stored, META-INF/container.xml, the
// package document OEBPS/content.opf with its manifest and spine, a
// navigation document, an optional cover page, the chapters, and every
// picture under OEBPS/images/ byte for byte. Pictures that no chapter shows
// get a closing "Pictures" chapter, so that every picture is reachable.

#include "Book.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fb2toepub {

struct EpubEntry {
    std::string name;                     // path inside the ZIP
    std::string text;                     // a generated file's content
    const std::string* bytes = nullptr;   // or a picture's bytes, owned by the Book
    bool compress = true;

    std::string_view data() const { return bytes ? std::string_view(*bytes) : text; }
};

// The entries of the package, in the order they are written. Picture
// entries point into the book's bytes: the book must outlive the entries.
// fallbackTitle names a book whose file gives it no title.
std::vector<EpubEntry> LayOutEpub(const Book& book, std::string_view fallbackTitle);

class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the entries as a ZIP at path. libzip writes to a temporary file
// beside path and renames it into place when everything is written, so a
// failure (thrown as WriteError) leaves no new file at path.
void WriteEpub(const std::vector<EpubEntry>& entries, const std::filesystem::path& path);

}  // namespace fb2toepub
