#pragma once
// Turning the JPEG data of a Flash picture into one plain JPEG stream.
//
// Flash stores JPEG data in two SOI..EOI streams more often than not: the
// coding tables in one (the movie's JPEGTables tag, or the head of the
// picture's own data) and the image in the other. Old writers also put an
// EOI SOI pair (FF D9 FF D8) in front of the data. Decoders stop at the first
// EOI, so every EOI that is directly followed by an SOI is removed together
// with that SOI; nothing else changes, and data without such a pair comes out
// byte for byte as stored.

#include <cstdint>
#include <span>
#include <vector>

namespace glimmer::swf {

// The byte ranges to drop, as [offset, offset + 4) pairs of the marker walk
// (marker fill bytes included). The walk follows segment lengths and skips
// entropy-coded data, so a FF D9 FF D8 inside a segment's payload stays.
std::vector<std::pair<std::size_t, std::size_t>> FindEoiSoiPairs(
    std::span<const std::uint8_t> jpeg);

// The data with those pairs removed.
std::vector<std::uint8_t> JoinJpegStreams(std::span<const std::uint8_t> jpeg);

}  // namespace glimmer::swf
