#pragma once
// Reading little-endian numbers out of a byte buffer, whatever the machine's
// own order: the fields of compound files, OfficeArt records, help file
// directories and Flash movies all come this way. The caller makes sure the
// bytes are there.

#include <cstdint>

namespace glimmer {

inline std::uint16_t ReadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t ReadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::int32_t ReadLe32Signed(const std::uint8_t* p) {
    return static_cast<std::int32_t>(ReadLe32(p));
}

inline std::uint64_t ReadLe64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(ReadLe32(p)) | static_cast<std::uint64_t>(ReadLe32(p + 4)) << 32;
}

}  // namespace glimmer
