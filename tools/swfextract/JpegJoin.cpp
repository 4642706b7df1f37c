#include "JpegJoin.h"

namespace glimmer::swf {

namespace {

bool IsStandalone(std::uint8_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> FindEoiSoiPairs(
    std::span<const std::uint8_t> jpeg) {
    std::vector<std::pair<std::size_t, std::size_t>> drops;
    const std::size_t size = jpeg.size();
    std::size_t p = 0;
    while (p + 1 < size) {
        if (jpeg[p] != 0xFF) break;  // not at a marker: leave the rest alone
        std::size_t q = p + 1;
        while (q < size && jpeg[q] == 0xFF) ++q;  // fill bytes
        if (q >= size) break;
        const std::uint8_t marker = jpeg[q];
        if (marker == 0xD9) {
            if (q + 2 < size && jpeg[q + 1] == 0xFF && jpeg[q + 2] == 0xD8) {
                drops.emplace_back(p, q + 3);
                p = q + 3;
                continue;
            }
            break;  // the real end of the image; trailing bytes stay as stored
        }
        if (IsStandalone(marker)) {
            p = q + 1;
            continue;
        }
        if (q + 2 >= size) break;
        std::size_t length = (static_cast<std::size_t>(jpeg[q + 1]) << 8) | jpeg[q + 2];
        if (length < 2) break;
        p = q + 1 + length;
        if (marker == 0xDA) {
            // Entropy-coded data runs to the next marker that is neither a
            // stuffed zero (FF 00) nor a restart marker.
            while (p + 1 < size) {
                if (jpeg[p] == 0xFF) {
                    std::uint8_t next = jpeg[p + 1];
                    if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                        p += 2;
                        continue;
                    }
                    if (next != 0xFF) break;
                }
                ++p;
            }
        }
    }
    return drops;
}

std::vector<std::uint8_t> JoinJpegStreams(std::span<const std::uint8_t> jpeg) {
    std::vector<std::uint8_t> out;
    out.reserve(jpeg.size());
    std::size_t from = 0;
    for (auto [begin, end] : FindEoiSoiPairs(jpeg)) {
        out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(from),
                   jpeg.begin() + static_cast<std::ptrdiff_t>(begin));
        from = end;
    }
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(from), jpeg.end());
    return out;
}

}  // namespace glimmer::swf
