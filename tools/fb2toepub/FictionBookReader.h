#pragma once
// Reads a FictionBook 2 file into a Book.
//
// The file is streamed through libxml2's SAX interface, so that the base64
// text of a picture is decoded as it arrives and never held whole beside the
// picture. Any encoding that libxml2 knows is read (windows-1251 and the
// other single-byte code pages of old e-books included). The reader fetches
// nothing: no network, no external DTD or entity, and a file that declares
// entities at all is refused, since a FictionBook has no use for them and
// they are how a hostile file reads other files or expands without bound.

#include "Book.h"

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace fb2toepub {

// Why a file could not be read, in words for the person who chose it.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws ReadError when the file cannot be opened, is not XML, is XML but
// not a FictionBook, declares entities, or is a damaged FictionBook of which
// no body or picture could be read. A FictionBook damaged after some of its
// content gives what came before, with Book::damage set. Pictures that
// cannot be decoded (or are cut off) are left out and recorded in
// Book::warnings.
Book ReadFictionBookFile(const std::filesystem::path& path);

// The same for a file already in memory; displayName starts the messages.
Book ReadFictionBook(std::string_view data, std::string_view displayName);

}  // namespace fb2toepub
