// Feeds arbitrary bytes to the FictionBook reader and lays out the EPUB.
// Beyond not crashing, what the reader lets through must give a package
// whose XML files are well-formed and whose picture names are safe and
// distinct; anything else aborts.

#include "EpubWriter.h"
#include "FictionBookReader.h"

#include <SafeName.h>
#include <libxml/parser.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

namespace {

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fb2toepub::Book book;
    try {
        book = fb2toepub::ReadFictionBook(
            std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.fb2");
    } catch (const fb2toepub::ReadError&) {
        return 0;
    }
    std::set<std::string> names;
    for (const fb2toepub::Picture& picture : book.pictures) {
        if (!glimmer::IsSafeFileName(picture.fileName) || !names.insert(picture.fileName).second)
            std::abort();
    }
    for (const fb2toepub::EpubEntry& entry : fb2toepub::LayOutEpub(book, "fuzz")) {
        if (!(EndsWith(entry.name, ".xhtml") || EndsWith(entry.name, ".opf") ||
              EndsWith(entry.name, ".xml")))
            continue;
        const std::string_view text = entry.data();
        xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr,
                                           nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                        XML_PARSE_NOWARNING);
        if (!document) std::abort();
        xmlFreeDoc(document);
    }
    return 0;
}
