#include "PictureDimensions.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace glimmer {

namespace {

// A few bytes of the picture at a time, bounds-checked: every Read says
// whether it got all it asked for.
class Header {
public:
    explicit Header(const PictureByteReader& read) : read_(read) {}

    template <std::size_t N>
    bool Read(std::uint64_t offset, std::array<std::uint8_t, N>& into) const {
        return read_(offset, into.data(), N) == N;
    }

private:
    const PictureByteReader& read_;
};

std::uint32_t Be16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }
std::uint32_t Le16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[1]) << 8 | p[0]; }
std::uint32_t Be32(const std::uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p + 2) << 16 | Le16(p); }
std::uint32_t Le24(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[2]) << 16 | Le16(p); }

// A size of nothing is a header that makes no sense, not a picture.
std::optional<PixelSize> Sized(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0 || width > UINT32_MAX || height > UINT32_MAX) return std::nullopt;
    return PixelSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

bool StartsWith(const std::uint8_t* bytes, std::string_view text) {
    return std::memcmp(bytes, text.data(), text.size()) == 0;
}

std::optional<PixelSize> PngSize(const std::uint8_t* head) {
    // The first chunk is the image header.
    if (!StartsWith(head + 12, "IHDR")) return std::nullopt;
    return Sized(Be32(head + 16), Be32(head + 20));
}

std::optional<PixelSize> GifSize(const std::uint8_t* head) { return Sized(Le16(head + 6), Le16(head + 8)); }

std::optional<PixelSize> BmpSize(const std::uint8_t* head) {
    const std::uint32_t infoSize = Le32(head + 14);
    // The oldest header has 16-bit sizes; every later one signed 32-bit
    // sizes, a negative height meaning rows stored top down.
    if (infoSize == 12) return Sized(Le16(head + 18), Le16(head + 20));
    if (infoSize < 16) return std::nullopt;
    const auto width = static_cast<std::int32_t>(Le32(head + 18));
    const auto height = static_cast<std::int32_t>(Le32(head + 22));
    if (width <= 0) return std::nullopt;
    const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
    return Sized(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(rows));
}

std::optional<PixelSize> WebpSize(const std::uint8_t* head) {
    const std::uint8_t* chunk = head + 12;
    const std::uint8_t* data = head + 20;
    if (StartsWith(chunk, "VP8 ")) {
        // Frame tag (3 bytes), then the key frame's start code and 14-bit sizes.
        if (data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A) return std::nullopt;
        return Sized(Le16(data + 6) & 0x3FFF, Le16(data + 8) & 0x3FFF);
    }
    if (StartsWith(chunk, "VP8L")) {
        if (data[0] != 0x2F) return std::nullopt;
        const std::uint32_t bits = Le32(data + 1);
        return Sized((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (StartsWith(chunk, "VP8X")) return Sized(std::uint64_t{Le24(data + 4)} + 1, std::uint64_t{Le24(data + 7)} + 1);
    return std::nullopt;
}

bool IsJpegFrameMarker(std::uint8_t marker) {
    // C0..CF are frames except the Huffman table (C4), the reserved JPG
    // extension (C8) and the arithmetic conditioning (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<PixelSize> JpegSize(const Header& header) {
    // Real pictures have a few dozen segments before the frame; a file that
    // keeps going is not worth reading to its end.
    constexpr int kMostSegments = 10000;
    std::uint64_t at = 2;
    for (int segment = 0; segment < kMostSegments; ++segment) {
        std::array<std::uint8_t, 2> marker{};
        if (!header.Read(at, marker) || marker[0] != 0xFF) return std::nullopt;
        if (marker[1] == 0xFF) {  // a fill byte before the marker
            ++at;
            continue;
        }
        at += 2;
        const std::uint8_t code = marker[1];
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;  // no length follows
        // The start of the scan, or the end, before any frame: no size here.
        if (code == 0xDA || code == 0xD8 || code == 0xD9 || code == 0x00) return std::nullopt;
        std::array<std::uint8_t, 7> segmentHead{};
        if (IsJpegFrameMarker(code)) {
            // Length, precision, lines, samples per line. Zero lines would be
            // given later (a DNL segment): not from the header.
            if (!header.Read(at, segmentHead)) return std::nullopt;
            return Sized(Be16(segmentHead.data() + 5), Be16(segmentHead.data() + 3));
        }
        std::array<std::uint8_t, 2> length{};
        if (!header.Read(at, length) || Be16(length.data()) < 2) return std::nullopt;
        at += Be16(length.data());
    }
    return std::nullopt;
}

std::optional<PixelSize> TiffSize(const Header& header, bool littleEndian) {
    auto u16 = [&](const std::uint8_t* p) { return littleEndian ? Le16(p) : Be16(p); };
    auto u32 = [&](const std::uint8_t* p) { return littleEndian ? Le32(p) : Be32(p); };
    std::array<std::uint8_t, 4> offset{};
    std::array<std::uint8_t, 2> count{};
    if (!header.Read(4, offset)) return std::nullopt;
    const std::uint64_t directory = u32(offset.data());
    if (!header.Read(directory, count)) return std::nullopt;
    constexpr std::uint16_t kImageWidth = 256, kImageLength = 257;
    constexpr std::uint16_t kShort = 3, kLong = 4;
    std::optional<std::uint32_t> width, height;
    const std::uint32_t entries = u16(count.data());
    for (std::uint32_t i = 0; i < entries && !(width && height); ++i) {
        std::array<std::uint8_t, 12> entry{};
        if (!header.Read(directory + 2 + 12ull * i, entry)) return std::nullopt;
        const std::uint32_t tag = u16(entry.data());
        if (tag != kImageWidth && tag != kImageLength) continue;
        const std::uint32_t type = u16(entry.data() + 2);
        if (u32(entry.data() + 4) < 1) return std::nullopt;
        // A single value sits in the entry itself, at its start.
        std::uint32_t value = 0;
        if (type == kShort)
            value = u16(entry.data() + 8);
        else if (type == kLong)
            value = u32(entry.data() + 8);
        else
            return std::nullopt;
        (tag == kImageWidth ? width : height) = value;
    }
    if (!width || !height) return std::nullopt;
    return Sized(*width, *height);
}

}  // namespace

std::optional<PixelSize> ReadPixelSize(const PictureByteReader& read) {
    const Header header(read);
    std::array<std::uint8_t, 30> head{};
    const std::size_t got = read(0, head.data(), head.size());
    const std::uint8_t* h = head.data();
    if (got >= 24 && StartsWith(h, "\x89PNG\r\n\x1a\n")) return PngSize(h);
    if (got >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) return JpegSize(header);
    if (got >= 10 && (StartsWith(h, "GIF87a") || StartsWith(h, "GIF89a"))) return GifSize(h);
    if (got >= 26 && StartsWith(h, "BM")) return BmpSize(h);
    if (got >= 8 && StartsWith(h, std::string_view("II*\0", 4))) return TiffSize(header, true);
    if (got >= 8 && StartsWith(h, std::string_view("MM\0*", 4))) return TiffSize(header, false);
    if (got >= 30 && StartsWith(h, "RIFF") && StartsWith(h + 8, "WEBP")) return WebpSize(h);
    return std::nullopt;
}

std::optional<PixelSize> ReadPixelSize(std::string_view bytes) {
    return ReadPixelSize([bytes](std::uint64_t offset, std::uint8_t* into, std::size_t count) -> std::size_t {
        if (offset >= bytes.size()) return 0;
        const std::size_t n = std::min<std::uint64_t>(count, bytes.size() - offset);
        std::memcpy(into, bytes.data() + offset, n);
        return n;
    });
}

std::optional<PixelSize> ReadPixelSizeOfFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<PixelSize> size = ReadPixelSize([fd](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd, into + done, count - done, static_cast<off_t>(offset + done));
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    });
    ::close(fd);
    return size;
}

}  // namespace glimmer
