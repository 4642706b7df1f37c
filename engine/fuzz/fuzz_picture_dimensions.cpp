// Feeds arbitrary bytes as a picture to the header reader: it must give a
// size of at least 1x1 or none, read only within the bytes, and never crash
// or loop.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "PictureDimensions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto pixels = glimmer::ReadPixelSize(bytes); pixels && (pixels->Width == 0 || pixels->Height == 0))
        std::abort();
    return 0;
}
