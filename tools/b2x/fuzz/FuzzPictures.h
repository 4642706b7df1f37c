#pragma once
// Reads every found picture to its end, as the package writer would, so that
// the fuzzers reach the inflating and header-building code too.

#include <vector>

#include "ConversionError.h"
#include "OfficeArt.h"
#include "PictureReader.h"

namespace b2x {

inline void readAllPictures(const std::vector<BlipRef>& blips) {
    std::uint8_t buffer[4096];
    for (const BlipRef& blip : blips) {
        pictureExtent(blip);
        try {
            PictureReader reader(blip);
            std::uint64_t total = 0;
            // A deflated metafile may claim any size; stop where the package writer would not.
            while (std::size_t n = reader.read(buffer, sizeof buffer)) {
                total += n;
                if (total > (64u << 20)) break;
            }
        } catch (const ConversionError&) {
        }
    }
}

}  // namespace b2x
