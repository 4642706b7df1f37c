#pragma once
// One XML part of a ZIP package read element by element as it is inflated
// (libxml2's streaming reader), so that a part of any size is never held
// whole. Nothing outside the part is ever fetched: no DTD, no external
// entity, no network. A part that cannot be opened or is not well-formed
// ends the reading early; Failed() then tells it from the end of the part.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ZipReader.h"

typedef struct _xmlTextReader xmlTextReader;

namespace glimmer {

class XmlPartReader {
public:
    XmlPartReader(ZipReader& zip, const ZipEntryInfo& entry);
    ~XmlPartReader();
    XmlPartReader(const XmlPartReader&) = delete;
    XmlPartReader& operator=(const XmlPartReader&) = delete;

    // Moves to the start of the next element; false at the end of the part
    // or when it cannot be read further.
    bool NextElement();
    bool Failed() const { return failed_; }

    std::string_view LocalName() const;
    std::string_view Namespace() const;  // "" for none
    int Depth() const;                   // 0 for the root element
    bool Is(std::string_view ns, std::string_view localName) const {
        return LocalName() == localName && Namespace() == ns;
    }
    // The value of the current element's attribute of that local name whose
    // namespace is one of those given ("" for an attribute without one).
    std::optional<std::string> Attribute(std::string_view localName,
                                         std::initializer_list<std::string_view> namespaces = {""}) const;

private:
    static int ReadChunk(void* self, char* buffer, int size);
    // Gives the reader back to this thread's readers, or frees it.
    void Release();
    std::unique_ptr<ZipEntryStream> stream_;
    xmlTextReader* reader_ = nullptr;
    bool failed_ = false;
    std::uint64_t bytesRead_ = 0;  // by the reader, over every part it read
    unsigned char head_[4];        // the part's first bytes, read to learn its encoding
    std::size_t headSize_ = 0;
    std::size_t headPos_ = 0;
};

}  // namespace glimmer
