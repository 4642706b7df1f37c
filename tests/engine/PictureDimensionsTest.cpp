/*
 * Checks that the pixel size of a picture is read from its header, or refused, without ever being
 * wrong. Files from real programs are read whole and then cut at every length, while a table of
 * headers assembled byte by byte covers rare variants and broken input. Small builder functions
 * put those headers together, so a case shows just the fields that matter to it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "PictureDimensions.h"
#include "TestSupport.h"

namespace {

using glimmer::PixelSize;
using glimmer::ReadPixelSize;

std::string Data(const std::string& name) { return std::string(GLIMMERDOC_TEST_DATA) + "/" + name; }

struct RealPicture {
    const char* file;
    PixelSize size;
};

// Pictures made by real programs (see the READMEs beside them), one or more
// per format and variant the reader knows.
const RealPicture kRealPictures[] = {
    {"swf/tiny.png", {8, 6}},
    {"doc/lo-diagram.png", {794, 1123}},
    {"swf/tiny.jpg", {8, 6}},                 // baseline
    {"doc/lo-photo.jpg", {794, 1123}},        // progressive
    {"chm/manual/images/logo.gif", {12, 8}},  // 89a
    {"chm/manual/scan.tif", {5, 5}},          // little-endian
    {"pictures/page-head.tif", {794, 1123}},  // big-endian
    {"pictures/page-head.bmp", {794, 1123}},
    {"pictures/page-lossless.webp", {794, 1123}},
    {"pictures/page-lossy.webp", {794, 1123}},
};

TEST(PictureDimensions, ReadsTheSizeOfRealPicturesAndNothingFromACutHeader) {
    for (const RealPicture& picture : kRealPictures) {
        EXPECT_EQ(glimmer::ReadPixelSizeOfFile(Data(picture.file)), picture.size) << picture.file;
        // Cut anywhere, a picture gives its true size or none, never another.
        const std::string bytes = glimmer::test::ReadFile(Data(picture.file));
        // Runs from the empty input to one byte short of the file; the whole file is checked
        // above. The cuts are views into one buffer, so nothing is copied.
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            const std::optional<PixelSize> size = ReadPixelSize(std::string_view(bytes).substr(0, cut));
            if (size) {
                EXPECT_EQ(*size, picture.size) << picture.file << " cut at " << cut;
            }
            // Ten bytes is the least that can hold a size here: in a GIF the width and height
            // follow the six-byte signature and end at byte 10.
            if (cut < 10) {
                EXPECT_FALSE(size) << picture.file << " cut at " << cut;
            }
        }
    }
    EXPECT_FALSE(glimmer::ReadPixelSizeOfFile(Data("pictures/no-such-file.png")));
}

// Keeps the low 16 bits, low byte first: 300 becomes 2C 01, and 01 2C in Be16.
std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
std::string Be16(unsigned v) { return {static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)}; }
std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
std::string Be32(std::uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }
// Zero bytes need a counted string, because a literal joined with + ends at its first zero.
std::string Zeros(std::size_t n) { return std::string(n, '\0'); }

// A JPEG of the given segments after its start marker.
std::string Jpeg(const std::string& segments) { return "\xFF\xD8" + segments; }
// The length field counts its own two bytes but not the marker: a body of two bytes is stored with
// length 4.
std::string Segment(unsigned char marker, const std::string& body) {
    return std::string("\xFF") + static_cast<char>(marker) + Be16(static_cast<unsigned>(body.size() + 2)) + body;
}
// The height comes before the width, the reverse of the parameters. One component follows; for 640
// by 480 the body starts 08 01 E0 02 80.
std::string Frame(unsigned char marker, unsigned width, unsigned height) {
    return Segment(marker, "\x08" + Be16(height) + Be16(width) + "\x01\x01\x11" + Zeros(1));
}
// The file header takes 14 bytes, so infoSize lands at offset 14 and the sizes at 18. The zeros at
// the end keep a case from being refused merely for being short.
std::string Bmp(std::uint32_t infoSize, const std::string& sizes) {
    return "BM" + Zeros(12) + Le32(infoSize) + sizes + Zeros(32);
}

struct MadeCase {
    const char* name;
    std::string bytes;
    std::optional<PixelSize> size;
};

TEST(PictureDimensions, VariantsAndNonsenseMadeByHand) {
    // Still fits the 16-bit segment length, 65002 with the two length bytes.
    const std::string metadata(65000, 'x');  // far more than any first read
    // Some expected values differ from the stored ones. Extended WebP stores sizes less one in 24
    // bits, so 319 and 223 mean 320 by 224. A BMP height of -20 marks rows stored top down and
    // gives 20, while a negative width is refused. In the big-endian TIFF a 16-bit value fills the
    // first half of its four-byte field, hence the zero after 77 and 55.
    const MadeCase cases[] = {
        {"extended frame, after a large metadata segment",
         Jpeg(Segment(0xE1, metadata) + Frame(0xC1, 640, 480)), PixelSize{640, 480}},
        {"lossless frame after fill bytes and a restart marker", Jpeg("\xFF\xFF\xFF\xD0" + Frame(0xC3, 3, 2)),
         PixelSize{3, 2}},
        {"arithmetic progressive frame", Jpeg(Frame(0xCA, 7, 9)), PixelSize{7, 9}},
        {"a Huffman table is no frame", Jpeg(Segment(0xC4, "\x01\x02") + Frame(0xC0, 5, 6)), PixelSize{5, 6}},
        {"lines given later by DNL", Jpeg(Frame(0xC0, 640, 0)), std::nullopt},
        {"scan before any frame", Jpeg(Segment(0xDA, "\x01") + Frame(0xC0, 5, 6)), std::nullopt},
        {"segment length below two", Jpeg("\xFF\xE0" + Be16(1) + Frame(0xC0, 5, 6)), std::nullopt},
        {"garbage where a marker belongs", Jpeg("\x12\x34" + Frame(0xC0, 5, 6)), std::nullopt},
        {"PNG whose first chunk is not the header", "\x89PNG\r\n\x1a\n" + Be32(4) + "CgBI" + Be32(1) + Be32(1),
         std::nullopt},
        {"PNG of zero width", "\x89PNG\r\n\x1a\n" + Be32(13) + "IHDR" + Be32(0) + Be32(5) + Zeros(5), std::nullopt},
        {"GIF 87a", "GIF87a" + Le16(300) + Le16(200) + Zeros(3), PixelSize{300, 200}},
        {"BMP with the oldest header", Bmp(12, Le16(33) + Le16(44)), PixelSize{33, 44}},
        {"BMP stored top down", Bmp(40, Le32(10) + Le32(static_cast<std::uint32_t>(-20))), PixelSize{10, 20}},
        {"BMP of negative width", Bmp(40, Le32(static_cast<std::uint32_t>(-10)) + Le32(20)), std::nullopt},
        {"BMP of an unknown header", Bmp(8, Le32(10) + Le32(20)), std::nullopt},
        {"TIFF with 16-bit sizes, big-endian",
         "MM" + Be16(42) + Be32(8) + Be16(2) + Be16(256) + Be16(3) + Be32(1) + Be16(77) + Be16(0) + Be16(257) +
             Be16(3) + Be32(1) + Be16(55) + Be16(0),
         PixelSize{77, 55}},
        {"TIFF without a height",
         "II" + Le16(42) + Le32(8) + Le16(1) + Le16(256) + Le16(4) + Le32(1) + Le32(77) + Le32(0), std::nullopt},
        {"TIFF of an unusual size type",
         "II" + Le16(42) + Le32(8) + Le16(2) + Le16(256) + Le16(5) + Le32(1) + Le32(77) + Le16(257) + Le16(4) +
             Le32(1) + Le32(55),
         std::nullopt},
        {"TIFF directory past the end", "II" + Le16(42) + Le32(0xFFFFFFF0u), std::nullopt},
        {"WebP extended", "RIFF" + Le32(30) + "WEBPVP8X" + Le32(10) + Zeros(4) + Le16(319) + Zeros(1) + Le16(223) + Zeros(1),
         PixelSize{320, 224}},
        {"WebP lossless without its signature", "RIFF" + Le32(30) + "WEBPVP8L" + Le32(10) + "\x2E" + Zeros(9),
         std::nullopt},
        {"WebP lossy without its start code", "RIFF" + Le32(30) + "WEBPVP8 " + Le32(10) + Zeros(10), std::nullopt},
        {"text", "just some words, long enough for every header", std::nullopt},
    };
    for (const MadeCase& c : cases) EXPECT_EQ(ReadPixelSize(c.bytes), c.size) << c.name;
}

}  // namespace
