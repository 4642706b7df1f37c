#pragma once
// Reads every found picture to its end, as the package writer would, so that
// the fuzzers reach the inflating and header-building code too.

#include <optional>
#include <vector>

#include "ConversionError.h"
#include "OfficeArt.h"
#include "PackageWriter.h"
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

// Every place names one of the pictures: the package writer trusts it.
inline void checkPlaces(const std::optional<PicturePlaces>& places, std::size_t pictures) {
    if (!places) return;
    auto check = [&](const std::vector<std::size_t>& list) {
        for (const std::size_t i : list)
            if (i >= pictures) __builtin_trap();
    };
    for (const auto& slide : places->slides) check(slide);
    for (const auto& story : places->stories) check(story);
    check(places->elsewhere);
}

}  // namespace b2x
