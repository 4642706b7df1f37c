#include "PictureReader.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "ConversionError.h"

namespace b2x {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::uint32_t kWmfPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kLookahead = 4096;  // a WMF's header and first records, a PICT's header
// A PICT file on disk begins with 512 bytes that belong to no picture (left
// to applications, empty as written); a BLIP stores the picture without them.
constexpr std::size_t kPictFileHeaderSize = 512;
constexpr std::int64_t kEmuPerInch = 914400;
constexpr std::int64_t kEmuPerPixel = 9525;  // at 96 dpi
constexpr std::int64_t kDefaultExtent = 2 * kEmuPerInch;
constexpr std::int64_t kMaxExtent = 6 * kEmuPerInch;  // fits a page

void put16(std::vector<std::uint8_t>& v, std::uint16_t x) {
    v.push_back(static_cast<std::uint8_t>(x & 0xFF));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    put16(v, static_cast<std::uint16_t>(x & 0xFFFF));
    put16(v, static_cast<std::uint16_t>(x >> 16));
}
// A bound of the metafile header as the 16-bit coordinate a WMF has: its low
// 16 bits, signed. Writers store negative coordinates zero-extended (-1 as
// 65535) and the far edge as that number plus the width (1603 as 67139);
// both come back as the coordinates they were, and genuinely negative
// 32-bit bounds keep their value.
std::int32_t wmfCoordinate(std::int32_t x) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(x) & 0xFFFF));
}

// The bounds as a frame of WMF coordinates, left above and before right and
// bottom whichever order they were stored in.
std::array<std::int32_t, 4> wmfFrame(const std::array<std::int32_t, 4>& bounds) {
    std::array<std::int32_t, 4> f;
    for (std::size_t i = 0; i < 4; ++i) f[i] = wmfCoordinate(bounds[i]);
    if (f[0] > f[2]) std::swap(f[0], f[2]);
    if (f[1] > f[3]) std::swap(f[1], f[3]);
    return f;
}

// True when the PICT data has a version opcode where a PICT begins (after
// its size and frame), at offset.
bool pictVersionAt(const std::uint8_t* p, std::size_t n, std::size_t offset) {
    if (n < offset + 4) return false;
    const std::uint8_t* v = p + offset;
    return (v[0] == 0x11 && v[1] == 0x01) ||
           (v[0] == 0x00 && v[1] == 0x11 && v[2] == 0x02 && v[3] == 0xFF);
}

// The window origin and extent a WMF sets in its first records, as bounds.
std::optional<std::array<std::int32_t, 4>> wmfWindow(const std::uint8_t* wmf, std::size_t n) {
    constexpr std::uint16_t kSetWindowOrg = 0x020B;
    constexpr std::uint16_t kSetWindowExt = 0x020C;
    if (n < 18) return std::nullopt;
    std::optional<std::array<std::int32_t, 2>> origin;
    std::optional<std::array<std::int32_t, 2>> extent;
    std::size_t pos = 2u * ReadLe16(wmf + 2);  // the header's size in 16-bit words
    // Writers often set a unit window first and the real one after it; the
    // last one set in the first records is the one the drawing uses.
    while (pos + 6 <= n) {
        const std::uint64_t words = ReadLe32(wmf + pos);
        const std::uint16_t function = ReadLe16(wmf + pos + 4);
        if (words < 3 || function == 0) break;  // damaged, or the end record
        if ((function == kSetWindowOrg || function == kSetWindowExt) && pos + 10 <= n) {
            // Parameters come in reverse order: y, then x.
            const std::array<std::int32_t, 2> xy = {static_cast<std::int16_t>(ReadLe16(wmf + pos + 8)),
                                                    static_cast<std::int16_t>(ReadLe16(wmf + pos + 6))};
            if (function == kSetWindowOrg) {
                origin = xy;
            } else if (std::abs(xy[0]) > 1 && std::abs(xy[1]) > 1) {
                extent = xy;
            }
        }
        pos += 2 * words;
    }
    if (!extent || (*extent)[0] == 0 || (*extent)[1] == 0) return std::nullopt;
    const std::array<std::int32_t, 2> o = origin.value_or(std::array<std::int32_t, 2>{0, 0});
    return std::array<std::int32_t, 4>{o[0], o[1], o[0] + (*extent)[0], o[1] + (*extent)[1]};
}

}  // namespace

std::vector<std::uint8_t> bitmapFileHeader(const std::uint8_t* dib, std::size_t available,
                                           std::uint64_t dataLength) {
    // Where the pixels begin: after the info header and the colour table.
    std::uint64_t offBits = 14 + 40;
    if (available >= 4) {
        const std::uint32_t headerSize = ReadLe32(dib);
        if (headerSize == 12 && available >= 12) {
            const std::uint16_t bits = ReadLe16(dib + 10);
            offBits = 14 + 12 + (bits <= 8 ? 3ull << bits : 0);
        } else if (headerSize >= 40 && available >= 36) {
            const std::uint16_t bits = ReadLe16(dib + 14);
            const std::uint32_t compression = ReadLe32(dib + 16);
            const std::uint32_t used = ReadLe32(dib + 32);
            std::uint64_t colours = used != 0 ? used : (bits <= 8 ? 1ull << bits : 0);
            std::uint64_t masks = 0;
            if (headerSize == 40 && compression == 3) masks = 12;  // BI_BITFIELDS
            if (headerSize == 40 && compression == 6) masks = 16;  // BI_ALPHABITFIELDS
            offBits = 14 + static_cast<std::uint64_t>(headerSize) + masks + 4 * colours;
        }
    }
    const std::uint64_t fileSize = 14 + dataLength;
    offBits = std::min(offBits, fileSize);
    std::vector<std::uint8_t> h{'B', 'M'};
    put32(h, static_cast<std::uint32_t>(std::min<std::uint64_t>(fileSize, 0xFFFFFFFFu)));
    put32(h, 0);
    put32(h, static_cast<std::uint32_t>(offBits));
    return h;
}

std::vector<std::uint8_t> wmfPlaceableHeader(const std::array<std::int32_t, 4>& bounds,
                                             const std::array<std::int32_t, 2>& sizeEmu) {
    std::array<std::int32_t, 4> frame = wmfFrame(bounds);
    if (frame[2] == frame[0] || frame[3] == frame[1]) {
        // No area: a frame of the picture's size at 1440 units per inch, the
        // only frame viewers still draw something in.
        auto units = [](std::int32_t emu) {
            return static_cast<std::int32_t>(
                std::clamp<std::int64_t>(std::int64_t{emu} * 1440 / kEmuPerInch, 1, 32767));
        };
        frame = {0, 0, units(sizeEmu[0]), units(sizeEmu[1])};
    }
    // Units per inch: the frame's width against the picture's width in EMUs.
    const std::int64_t width = static_cast<std::int64_t>(frame[2]) - frame[0];
    std::int64_t inch = 1440;
    if (sizeEmu[0] > 0) {
        inch = (width * kEmuPerInch + sizeEmu[0] / 2) / sizeEmu[0];
        inch = std::clamp<std::int64_t>(inch, 1, 65535);
    }
    std::vector<std::uint8_t> h;
    put32(h, kWmfPlaceableKey);
    put16(h, 0);  // handle, always 0 in a file
    for (std::int32_t b : frame) put16(h, static_cast<std::uint16_t>(static_cast<std::int16_t>(b)));
    put16(h, static_cast<std::uint16_t>(inch));
    put32(h, 0);
    std::uint16_t checksum = 0;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) checksum ^= ReadLe16(h.data() + i);
    put16(h, checksum);
    return h;
}

std::optional<std::string> whyUnreadable(const BlipRef& blip) {
    try {
        PictureReader reader(blip);
        if (!blip.deflated) return std::nullopt;
        std::vector<std::uint8_t> scratch(kChunk);
        while (reader.read(scratch.data(), scratch.size()) > 0) {
        }
        return std::nullopt;
    } catch (const ConversionError& e) {
        if (e.failure() != Failure::Damaged) throw;
        return std::string(e.what());
    }
}

PictureReader::PictureReader(const BlipRef& blip) : blip_(blip) {
    if (blip_.kind == BlipKind::Dib) {
        std::uint8_t head[40] = {};
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof head, blip_.dataLength));
        if (!blip_.stream->readAt(blip_.dataOffset, head, n))
            damaged("cannot read a bitmap header");
        prefix_ = bitmapFileHeader(head, n, blip_.dataLength);
        prefixDecided_ = true;
    } else if ((blip_.kind == BlipKind::Wmf || blip_.kind == BlipKind::Pict) && !blip_.deflated) {
        std::uint8_t head[kLookahead] = {};
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof head, blip_.dataLength));
        if (!blip_.stream->readAt(blip_.dataOffset, head, n)) damaged("cannot read a metafile");
        prefix_ = metafilePrefixFor(head, n);
        prefixDecided_ = true;
    } else if (!blip_.deflated || (blip_.kind != BlipKind::Wmf && blip_.kind != BlipKind::Pict)) {
        prefixDecided_ = true;
    }
    if (blip_.deflated) {
        zstream_ = std::make_unique<z_stream>();
        std::memset(zstream_.get(), 0, sizeof(z_stream));
        if (inflateInit(zstream_.get()) != Z_OK) {
            zstream_.reset();
            throw ConversionError(Failure::WriteFailed, "cannot start zlib");
        }
    }
}

PictureReader::~PictureReader() {
    if (zstream_) inflateEnd(zstream_.get());
}

std::vector<std::uint8_t> PictureReader::metafilePrefixFor(const std::uint8_t* firstBytes,
                                                           std::size_t n) const {
    if (blip_.kind == BlipKind::Pict) {
        // Some writers store the file's 512 bytes too; they are not added twice.
        if (!pictVersionAt(firstBytes, n, 10) && pictVersionAt(firstBytes, n, kPictFileHeaderSize + 10))
            return {};
        return std::vector<std::uint8_t>(kPictFileHeaderSize, 0);
    }
    if (n >= 4 && ReadLe32(firstBytes) == kWmfPlaceableKey) return {};
    std::array<std::int32_t, 4> bounds = wmfFrame(blip_.bounds);
    std::array<std::int32_t, 2> size = blip_.sizeEmu;
    // Some writers store bounds of 0,0,1,1; the picture's own window is then
    // the only useful frame, and the picture size no longer maps onto it.
    if (bounds[2] - bounds[0] <= 1 || bounds[3] - bounds[1] <= 1) {
        if (auto window = wmfWindow(firstBytes, n)) {
            bounds = *window;
            size = {0, 0};
        }
    }
    return wmfPlaceableHeader(bounds, size);
}

std::optional<std::uint64_t> PictureReader::knownSize() const {
    if (blip_.deflated) return std::nullopt;
    return prefix_.size() + blip_.dataLength;
}

void PictureReader::fillInflated() {
    pending_.resize(kChunk);
    pendingPos_ = 0;
    zstream_->next_out = pending_.data();
    zstream_->avail_out = static_cast<uInt>(pending_.size());
    while (zstream_->avail_out == pending_.size() && !inflateDone_) {
        if (zstream_->avail_in == 0) {
            const std::uint64_t left = blip_.dataLength - rawPos_;
            if (left == 0)
                damaged("a compressed metafile ends early (" + blip_.stream->name() + " at " +
                        std::to_string(blip_.recordOffset) + ")");
            input_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk)));
            if (!blip_.stream->readAt(blip_.dataOffset + rawPos_, input_.data(), input_.size()))
                damaged("cannot read a metafile");
            rawPos_ += input_.size();
            zstream_->next_in = input_.data();
            zstream_->avail_in = static_cast<uInt>(input_.size());
        }
        const int rc = inflate(zstream_.get(), Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            inflateDone_ = true;
        } else if (rc != Z_OK) {
            damaged("a compressed metafile cannot be inflated (" + blip_.stream->name() + " at " +
                    std::to_string(blip_.recordOffset) + ")");
        }
    }
    pending_.resize(pending_.size() - zstream_->avail_out);
}

std::size_t PictureReader::read(std::uint8_t* out, std::size_t n) {
    if (!prefixDecided_) {
        // A deflated WMF or PICT: its first bytes tell whether it has its file header already.
        while (pending_.size() - pendingPos_ < kLookahead && !inflateDone_) {
            std::vector<std::uint8_t> keep(
                pending_.begin() + static_cast<std::ptrdiff_t>(pendingPos_), pending_.end());
            fillInflated();
            keep.insert(keep.end(), pending_.begin(), pending_.end());
            pending_ = std::move(keep);
            pendingPos_ = 0;
        }
        prefix_ = metafilePrefixFor(pending_.data() + pendingPos_, pending_.size() - pendingPos_);
        prefixDecided_ = true;
    }
    std::size_t done = 0;
    if (prefixPos_ < prefix_.size()) {
        const std::size_t k = std::min(n, prefix_.size() - prefixPos_);
        std::memcpy(out, prefix_.data() + prefixPos_, k);
        prefixPos_ += k;
        done += k;
    }
    while (done < n) {
        if (blip_.deflated) {
            if (pendingPos_ == pending_.size()) {
                if (inflateDone_) break;
                fillInflated();
                continue;
            }
            const std::size_t k = std::min(n - done, pending_.size() - pendingPos_);
            std::memcpy(out + done, pending_.data() + pendingPos_, k);
            pendingPos_ += k;
            done += k;
        } else {
            const std::uint64_t left = blip_.dataLength - rawPos_;
            if (left == 0) break;
            const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(left, n - done));
            if (!blip_.stream->readAt(blip_.dataOffset + rawPos_, out + done, k))
                damaged("cannot read a picture (" + blip_.stream->name() + " at " +
                        std::to_string(blip_.recordOffset) + ")");
            rawPos_ += k;
            done += k;
        }
    }
    return done;
}

namespace {

Extent fitted(std::int64_t cx, std::int64_t cy) {
    if (cx <= 0 || cy <= 0) return {kDefaultExtent, kDefaultExtent};
    const std::int64_t longest = std::max(cx, cy);
    if (longest > kMaxExtent) {
        // Sizes come from the document and may be near 2^63: no 64-bit product.
        auto scale = [&](std::int64_t x) {
            return static_cast<std::int64_t>(static_cast<long double>(x) * kMaxExtent / longest);
        };
        cx = std::max<std::int64_t>(1, scale(cx));
        cy = std::max<std::int64_t>(1, scale(cy));
    }
    return {cx, cy};
}

// The frame size in a JPEG's start-of-frame segment, found by hopping from
// segment to segment (a few reads, never the whole picture).
std::optional<Extent> jpegPixels(const BlipRef& blip) {
    std::uint64_t pos = 2;  // after the start-of-image marker
    for (int hops = 0; hops < 64 && pos + 9 <= blip.dataLength; ++hops) {
        std::uint8_t s[9];
        if (!blip.stream->readAt(blip.dataOffset + pos, s, sizeof s) || s[0] != 0xFF)
            return std::nullopt;
        const std::uint8_t marker = s[1];
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // Segment length, precision, then height and width, big-endian.
        if (sof) return Extent{(s[7] << 8) | s[8], (s[5] << 8) | s[6]};
        pos += 2 + static_cast<std::uint64_t>((s[2] << 8) | s[3]);
    }
    return std::nullopt;
}

}  // namespace

Extent pictureExtent(const BlipRef& blip) {
    if (isMetafile(blip.kind)) return fitted(blip.sizeEmu[0], blip.sizeEmu[1]);
    std::optional<Extent> pixels;
    std::uint8_t h[24] = {};
    if (blip.kind == BlipKind::Png && blip.dataLength >= 24 &&
        blip.stream->readAt(blip.dataOffset, h, 24)) {
        auto be32 = [](const std::uint8_t* p) {
            return (static_cast<std::int64_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        };
        pixels = Extent{be32(h + 16), be32(h + 20)};
    } else if (blip.kind == BlipKind::Dib && blip.dataLength >= 12 &&
               blip.stream->readAt(blip.dataOffset, h, 12)) {
        if (ReadLe32(h) == 12) {
            pixels = Extent{ReadLe16(h + 4), ReadLe16(h + 6)};
        } else {
            const std::int64_t height = ReadLe32Signed(h + 8);
            pixels = Extent{ReadLe32Signed(h + 4), height < 0 ? -height : height};
        }
    } else if (blip.kind == BlipKind::Jpeg || blip.kind == BlipKind::CmykJpeg) {
        pixels = jpegPixels(blip);
    }
    if (!pixels) return fitted(0, 0);
    return fitted(pixels->cx * kEmuPerPixel, pixels->cy * kEmuPerPixel);
}

}  // namespace b2x
