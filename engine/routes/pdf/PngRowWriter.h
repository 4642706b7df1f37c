#pragma once
// Writes a PNG row by row through libpng (its rows deflated by ISA-L), so
// that a decoded picture of any size passes through one row of memory and
// the deflater's fixed buffers (about 1.5 MB). The bytes go to a function of the
// caller's (a bounded picture file); whatever that function throws comes
// out of the writer's calls unchanged, and libpng's own errors come out as
// std::runtime_error.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace glimmer {

struct PngLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 8;  // 1, 2, 4, 8, 16 (8 and 16 for colour; up to 8 with a palette)
    enum class Colour { Gray, Rgb, Palette } colour = Colour::Gray;
    std::string palette;      // with Palette: red, green, blue per entry, at most 256 entries
    std::string iccProfile;   // embedded as iCCP when not empty
};

class PngRowWriter {
public:
    using Output = std::function<void(const void* data, std::size_t size)>;
    // Writes the header. Throws as the class comment says.
    PngRowWriter(Output output, const PngLayout& layout);
    ~PngRowWriter();
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    // The bytes of one row, packed as PNG packs them (samples big-endian,
    // rows padded to whole bytes): rowBytes(layout) of them.
    void writeRow(const unsigned char* row);
    // After the last row: the end of the file.
    void finish();

    static std::size_t RowBytes(const PngLayout& layout);

    // Used by libpng's callbacks.
    struct State;

private:
    State* state_;
    void check(bool ok);
};

}  // namespace glimmer
