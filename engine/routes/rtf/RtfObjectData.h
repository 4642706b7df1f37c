#pragma once
// The OLE object an RTF document embeds (\object ... {\*\objdata ...}): its
// data are an OLE1 object, a header and then the object's native data.
//
// The header: a version, the object's format (1 linked, 2 embedded, 5 a
// static picture), its class name ("Word.Document.8", "Package"), topic and
// item names, each a 32-bit length (its NUL counted) and the text; then, for
// an embedded object, the native data's 32-bit size and the data. What an
// embedded object's native data are depends on its class: a compound file
// for the Office documents (a "Package" stream in it for Office 2007 and
// later), the OLE package itself (a file name and the file) for "Package".

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "RtfPictureReader.h"

namespace glimmer {

struct RtfObjectHeader {
    std::string className;
    std::uint32_t nativeSize = 0;
};

// The object data cannot be read as an OLE1 object.
class RtfObjectRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Names longer than this are no names: the header is damaged.
inline constexpr std::uint32_t kMaxRtfObjectName = 4096;

// Reads the header from the current object data of reader, which is left at
// the first byte of the native data. Nothing for an object that embeds no
// data (a link, a static picture: the object's \result shows it). Throws
// RtfObjectRefused when the header does not hold together or the data end
// inside it, std::system_error when the document cannot be read.
std::optional<RtfObjectHeader> ReadRtfObjectHeader(RtfPictureReader& reader);

}  // namespace glimmer
