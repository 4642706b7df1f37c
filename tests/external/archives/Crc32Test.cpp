#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <zlib.h>

#include "Crc32.h"

using glimmer::Crc32;

namespace {

// The value ZIP and RAR headers keep: zlib's, however the bytes are split.
TEST(Crc32, IsZlibsOverAnySplitOfTheBytes) {
    std::string bytes;
    for (int i = 0; i < 100003; ++i) bytes += static_cast<char>((i * 7919) ^ (i >> 5));
    const std::uint32_t whole = static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
    EXPECT_EQ(Crc32(0, bytes.data(), bytes.size()), whole);
    for (const std::size_t piece : {1u, 3u, 64u, 4093u, 65536u}) {
        std::uint32_t crc = 0;
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            crc = Crc32(crc, bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(crc, whole) << "pieces of " << piece;
    }
    EXPECT_EQ(Crc32(0, bytes.data(), 0), 0u);
    EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);  // the check value of CRC-32/ISO-HDLC
}

}  // namespace
