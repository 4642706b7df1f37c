/*
 * Parses the header of an OLE1 object from an RTF reader that only moves forward. Each field is
 * read in file order through ReadExactly, which turns an early end into RtfObjectRefused, so even
 * fields of no interest must be consumed to reach the native data.
 */
#include "RtfObjectData.h"

#include <array>
#include <span>

#include "LittleEndian.h"

namespace glimmer {

namespace {

constexpr std::uint32_t kEmbedded = 2;

// Exactly out.size() bytes of the object data, or a refusal.
void ReadExactly(RtfPictureReader& reader, std::span<std::uint8_t> out) {
    // ReadData may give less than asked, so it is called until the span is full. An empty span, as
    // from a name of length zero, reads nothing.
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t n = reader.ReadData(out.subspan(done));
        if (n == 0) throw RtfObjectRefused("its data end inside the object's header");
        done += n;
    }
}

std::uint32_t ReadLe32From(RtfPictureReader& reader) {
    std::array<std::uint8_t, 4> bytes;
    ReadExactly(reader, bytes);
    return ReadLe32(bytes.data());
}

std::string ReadName(RtfPictureReader& reader) {
    const std::uint32_t length = ReadLe32From(reader);
    // Checked before the string is allocated, so a damaged length cannot ask for gigabytes.
    if (length > kMaxRtfObjectName) throw RtfObjectRefused("a damaged object header (a name of " + std::to_string(length) + " bytes)");
    std::string name(length, '\0');
    ReadExactly(reader, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(name.data()), name.size()));
    // The length counts the closing NUL.
    const std::size_t end = name.find('\0');
    // "Package" comes with length 8 and is cut to 7 characters; with the NUL kept, the comparison
    // with a class name would fail.
    if (end != std::string::npos) name.resize(end);
    return name;
}

}  // namespace

std::optional<RtfObjectHeader> ReadRtfObjectHeader(RtfPictureReader& reader) {
    ReadLe32From(reader);  // the OLE version: any
    const std::uint32_t format = ReadLe32From(reader);
    RtfObjectHeader header;
    header.className = ReadName(reader);
    // The class name is read before this test, but for other formats the reader stays right after
    // it, not at any native data.
    if (format != kEmbedded) return std::nullopt;
    ReadName(reader);  // topic
    ReadName(reader);  // item
    // Only the declared size; whether that many bytes follow shows when they are copied.
    header.nativeSize = ReadLe32From(reader);
    return header;
}

}  // namespace glimmer
