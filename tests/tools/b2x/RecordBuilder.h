/*
 * Puts little-endian fields together into complete picture records that the tests feed to the
 * reader through a memory source. The byte writers append to a growing vector, the record header
 * is built on them, and the two BLIP builders add ids, fields and picture bytes behind it. Lengths
 * are computed from the contents, so a caller supplies only what it wants to vary.
 */
#pragma once
// Builds OfficeArt records byte by byte for the record-level tests.

#include <cstdint>
#include <vector>

namespace b2x::test {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// The version takes the low 4 bits and the instance the 12 above: version 2 with instance 6 gives
// 0x62. The length leaves out these 8 header bytes.
inline Bytes recordHeader(std::uint16_t version, std::uint16_t instance, std::uint16_t type,
                          std::uint32_t length) {
    Bytes b;
    put16(b, static_cast<std::uint16_t>(version | (instance << 4)));
    put16(b, type);
    put32(b, length);
    return b;
}

// A bitmap BLIP (JPEG, PNG, DIB, TIFF): ids, tag byte, picture.
inline Bytes bitmapBlip(std::uint16_t type, std::uint16_t instance, std::uint8_t uidByte,
                        const Bytes& picture) {
    // An odd instance announces a second 16-byte id: 0x6E0 gives 16 bytes, 0x6E1 gives 32.
    const std::uint32_t uids = (instance & 1) ? 32 : 16;
    Bytes b =
        recordHeader(0, instance, type, uids + 1 + static_cast<std::uint32_t>(picture.size()));
    b.insert(b.end(), uids, uidByte);
    b.push_back(0xFF);
    append(b, picture);
    return b;
}

// Compression only labels the bytes: 0x00 says deflated, 0xFE stored plain. The caller must pass
// matching data.
struct MetafileFields {
    std::uint32_t size = 0;
    std::int32_t bounds[4] = {0, 0, 100, 50};
    std::int32_t sizeEmu[2] = {914400, 457200};
    std::uint8_t compression = 0xFE;
};

// A metafile BLIP (EMF, WMF, PICT): id, 34-byte metafile header, stored bytes,
// then any trailing bytes.
inline Bytes metafileBlip(std::uint16_t type, std::uint16_t instance, std::uint8_t uidByte,
                          MetafileFields m, const Bytes& stored, const Bytes& trailing = {}) {
    // The 34 bytes are 4 + 16 + 8 + 4 + 1 + 1. Trailing bytes count here but not in the stored
    // length below.
    Bytes b = recordHeader(0, instance, type,
                           16 + 34 + static_cast<std::uint32_t>(stored.size() + trailing.size()));
    b.insert(b.end(), 16, uidByte);
    put32(b, m.size);
    for (std::int32_t v : m.bounds) put32(b, static_cast<std::uint32_t>(v));
    for (std::int32_t v : m.sizeEmu) put32(b, static_cast<std::uint32_t>(v));
    put32(b, static_cast<std::uint32_t>(stored.size()));
    b.push_back(m.compression);
    b.push_back(0xFE);  // filter: none
    append(b, stored);
    append(b, trailing);
    return b;
}

}  // namespace b2x::test
