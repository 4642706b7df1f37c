#pragma once
// Which pictures a run keeps: of some media types only, not smaller than a
// size in bytes or in pixels, and each content once. The decision is taken
// when a picture is complete, whatever route wrote it, so every kind of
// document is filtered alike; the job removes a picture left out and
// records it with the reason.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ExtractionJob.h"

namespace glimmer {

class SeenPictures;

struct PictureFilter {
    // Keep only pictures of these media types ("image/png"); empty: all.
    std::vector<std::string> MediaTypes;
    // Leave out pictures of fewer bytes.
    std::uint64_t MinBytes = 0;
    // Leave out pictures narrower or lower than this; a picture whose pixel
    // size cannot be read from its header is kept.
    PixelSize MinPixels;
    // Leave out a picture whose bytes this run kept already.
    bool Dedup = false;

    bool NeedsPixelSize() const { return MinPixels.Width > 0 || MinPixels.Height > 0; }
};

// The media type a word names: the part after "image/" of a type the engine
// gives ("png", "jpeg", "svg+xml", "x-pict"), a picture suffix the engine
// knows ("jpg", "tif", "svg", "pct"), or the whole type ("image/png"); any
// letter case. Nothing for a word that names no picture type.
std::optional<std::string> MediaTypeForWord(std::string_view word);

// The reason's name in reports: "type", "size", "pixels", "duplicate".
const char* LeftOutReasonName(LeftOutReason why);

struct FilterVerdict {
    std::optional<LeftOutReason> LeaveOut;
    std::string DuplicateOf;  // the kept file holding the same bytes
};

// file: where the picture's bytes are now; picture: as the job reports it
// (its Path is the name kept in `seen`). The checks run in the order of
// LeftOutReason, so a picture left out for another reason is never
// remembered as kept.
FilterVerdict JudgePicture(const PictureFilter& filter, const WrittenPicture& picture, SeenPictures* seen);

}  // namespace glimmer
