// The PNG writer of the PDF route: rows of every layout it writes come back
// from libpng as they went in, in one IDAT or in many, with the palette
// kept (profiles: the PDF route's tests); a failing output's own exception
// comes out of it. Rows end on whole bytes: padding bits are no pixels.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

#include "PngRowWriter.h"

using namespace glimmer;

namespace {

struct Case {
    const char* name;
    PngLayout layout;
};

PngLayout Layout(std::uint32_t width, std::uint32_t height, int bits, PngLayout::Colour colour) {
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitDepth = bits;
    layout.colour = colour;
    if (colour == PngLayout::Colour::Palette)
        for (int i = 0; i < (1 << bits); ++i)
            layout.palette += std::string{char(i * 7), char(255 - i), char(i * 3)};
    return layout;
}

// Rows that compress a little, as pictures do: runs, gradients and noise.
std::string Rows(const PngLayout& layout, unsigned seed) {
    std::mt19937 random(seed);
    std::string rows(PngRowWriter::RowBytes(layout) * layout.height, '\0');
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<char>(random() % 4 == 0 ? random() : i / 97);
    return rows;
}

std::string Write(const PngLayout& layout, const std::string& rows) {
    std::string png;
    PngRowWriter writer([&](const void* data,
                            std::size_t size) { png.append(static_cast<const char*>(data), size); },
                        layout);
    const std::size_t rowBytes = PngRowWriter::RowBytes(layout);
    for (std::uint32_t y = 0; y < layout.height; ++y)
        writer.writeRow(reinterpret_cast<const unsigned char*>(rows.data()) + y * rowBytes);
    writer.finish();
    return png;
}

struct Read {
    std::string rows;
    std::string palette;
    int idats = 0;
};

// Reads the PNG back with libpng, which checks every CRC and the deflate
// stream, in its packed form (no expansion).
Read ReadBack(const std::string& png, const PngLayout& layout) {
    Read read;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const auto* h = reinterpret_cast<const unsigned char*>(png.data() + at);
        const std::size_t length =
            std::size_t{h[0]} << 24 | std::size_t{h[1]} << 16 | std::size_t{h[2]} << 8 | h[3];
        if (png.compare(at + 4, 4, "IDAT") == 0) ++read.idats;
        at += 12 + length;
    }
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    struct Source {
        const std::string* data;
        std::size_t at;
    } source{&png, 0};
    png_set_read_fn(p, &source, [](png_structp p, png_bytep to, png_size_t n) {
        auto* s = static_cast<Source*>(png_get_io_ptr(p));
        if (s->at + n > s->data->size()) png_error(p, "past the end");
        std::memcpy(to, s->data->data() + s->at, n);
        s->at += n;
    });
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_read_struct(&p, &info, nullptr);
        read.rows = "libpng failed";
        return read;
    }
    png_read_info(p, info);
    const std::size_t rowBytes = png_get_rowbytes(p, info);
    std::string rows(rowBytes * layout.height, '\0');
    for (std::uint32_t y = 0; y < layout.height; ++y)
        png_read_row(p, reinterpret_cast<png_bytep>(rows.data()) + y * rowBytes, nullptr);
    png_read_end(p, nullptr);
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(p, info, &entries, &count))
        for (int i = 0; i < count; ++i)
            read.palette +=
                std::string{char(entries[i].red), char(entries[i].green), char(entries[i].blue)};
    png_destroy_read_struct(&p, &info, nullptr);
    read.rows = rows;
    return read;
}

class PngRowWriterTest : public testing::TestWithParam<Case> {};

TEST_P(PngRowWriterTest, RowsComeBackAsWritten) {
    const PngLayout& layout = GetParam().layout;
    const std::string rows = Rows(layout, 5);
    const std::string png = Write(layout, rows);
    const Read read = ReadBack(png, layout);
    EXPECT_EQ(read.rows, rows);
    EXPECT_EQ(read.palette, layout.palette);
    EXPECT_GE(read.idats, 1);
    // More than one IDAT block of the writer's: the stream goes on across them.
    if (rows.size() > (1u << 20)) {
        EXPECT_GT(read.idats, 1);
    }
}

const Case kCases[] = {
    {"Gray1", Layout(24, 7, 1, PngLayout::Colour::Gray)},
    {"Gray8", Layout(100, 50, 8, PngLayout::Colour::Gray)},
    {"Gray16", Layout(33, 9, 16, PngLayout::Colour::Gray)},
    {"Rgb8", Layout(64, 64, 8, PngLayout::Colour::Rgb)},
    {"Rgb16", Layout(17, 5, 16, PngLayout::Colour::Rgb)},
    {"Palette4", Layout(32, 11, 4, PngLayout::Colour::Palette)},
    {"OnePixel", Layout(1, 1, 8, PngLayout::Colour::Gray)},
    {"LargeRgb", Layout(1200, 900, 8, PngLayout::Colour::Rgb)},
};
INSTANTIATE_TEST_SUITE_P(Layouts, PngRowWriterTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// A full disk half way: the output's exception, not libpng's.
TEST(PngRowWriterFailureTest, TheOutputsExceptionComesOut) {
    struct Full : std::runtime_error {
        Full() : std::runtime_error("full") {}
    };
    const PngLayout layout = Layout(1200, 900, 8, PngLayout::Colour::Rgb);
    const std::string rows = Rows(layout, 3);
    std::size_t written = 0;
    auto write = [&] {
        PngRowWriter writer(
            [&](const void*, std::size_t size) {
                written += size;
                if (written > 100000) throw Full();
            },
            layout);
        for (std::uint32_t y = 0; y < layout.height; ++y)
            writer.writeRow(reinterpret_cast<const unsigned char*>(rows.data()) +
                            y * PngRowWriter::RowBytes(layout));
        writer.finish();
    };
    EXPECT_THROW(write(), Full);
}

}  // namespace
