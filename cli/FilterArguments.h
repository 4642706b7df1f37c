#pragma once
// The values of the picture filter's options as the command line gives them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PictureDimensions.h"

namespace glimmer::cli {

// "640x480" (or "640X480"); a single number N stands for NxN. Nothing for
// anything else.
std::optional<PixelSize> ParsePixelSize(std::string_view text);

// "jpeg,png,svg": the media types named, each once, in the order given.
// Blank words between commas are passed over; the first word that names no
// picture type is the error.
struct MediaTypeList {
    std::vector<std::string> types;
    std::optional<std::string> unknownWord;
};
MediaTypeList ParseMediaTypes(std::string_view list);

// The words --types takes, for its help and its error message.
inline constexpr const char* kMediaTypeWords =
    "jpeg (jpg), png, gif, tiff (tif), bmp, wmf, emf, svg (svg+xml), pict (pct, x-pict), webp, avif, jxl, "
    "heic, heif, jp2 (j2k)";

}  // namespace glimmer::cli
