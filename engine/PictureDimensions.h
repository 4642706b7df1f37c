#pragma once
// The pixel size of a picture, read from its header alone: PNG, JPEG (every
// frame kind, progressive too), GIF, BMP, TIFF (either byte order) and WebP
// (lossy, lossless, extended). Nothing is decoded; a picture of another
// kind, or one whose header is cut short or makes no sense, has no size.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace glimmer {

struct PixelSize {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    bool operator==(const PixelSize&) const = default;
};

// Reads up to count bytes at offset into `into`; returns how many it read
// (fewer at the end of the picture, 0 past it or on an error).
using PictureByteReader = std::function<std::size_t(std::uint64_t offset, std::uint8_t* into, std::size_t count)>;

// The header is read piece by piece where the format points (a JPEG's frame
// may follow large metadata, a TIFF's directory may sit at its end), so a
// big picture is never read whole.
std::optional<PixelSize> ReadPixelSize(const PictureByteReader& read);
std::optional<PixelSize> ReadPixelSize(std::string_view bytes);
// No size when the file cannot be opened either.
std::optional<PixelSize> ReadPixelSizeOfFile(const std::string& path);

}  // namespace glimmer
