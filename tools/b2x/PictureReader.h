#pragma once
// Turning one stored BLIP into the bytes of a picture file, a piece at a time.
//
// JPEG, PNG and TIFF bytes are copied as stored; a DIB gets the 14-byte bitmap
// file header put in front; a metafile is inflated when the record says it is
// deflated, a WMF without one gets the 22-byte placeable header built from
// the record's bounds, and a PICT the 512 empty bytes that begin a PICT file,
// so that picture programs open them. The stored bytes are
// read once, in order, in small pieces: a large picture is never held whole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OfficeArt.h"

typedef struct z_stream_s z_stream;

namespace b2x {

class PictureReader {
  public:
    explicit PictureReader(const BlipRef& blip);
    ~PictureReader();
    PictureReader(const PictureReader&) = delete;
    PictureReader& operator=(const PictureReader&) = delete;

    // The size of the file, when it is known before reading (not for a
    // deflated metafile, whose header's size is not trusted).
    std::optional<std::uint64_t> knownSize() const;

    // Reads up to n bytes of the file; 0 at its end. Throws a Damaged
    // ConversionError when the stored bytes cannot be read or inflated.
    std::size_t read(std::uint8_t* out, std::size_t n);

  private:
    void fillInflated();
    // What goes before a WMF (its placeable header) or a PICT (the 512
    // empty bytes of a PICT file), given the picture's first bytes.
    std::vector<std::uint8_t> metafilePrefixFor(const std::uint8_t* firstBytes, std::size_t n) const;

    BlipRef blip_;
    std::vector<std::uint8_t> prefix_;
    std::size_t prefixPos_ = 0;
    bool prefixDecided_ = false;
    std::uint64_t rawPos_ = 0;  // stored bytes consumed
    // Inflating:
    std::unique_ptr<z_stream> zstream_;
    std::vector<std::uint8_t> input_;
    std::vector<std::uint8_t> pending_;
    std::size_t pendingPos_ = 0;
    bool inflateDone_ = false;
};

// Why the picture cannot be read to its end, or nothing when it can. The
// stored bytes of every picture were checked to lie in their stream when it
// was found; what is left to fail is a compressed metafile, which is
// inflated here once (and discarded) before the package is written, so that
// a damaged one is left out instead of failing the whole package.
std::optional<std::string> whyUnreadable(const BlipRef& blip);

// The 14-byte bitmap file header for a DIB of dataLength bytes whose start
// (at least the first 40 bytes, fewer if the DIB is shorter) is given.
std::vector<std::uint8_t> bitmapFileHeader(const std::uint8_t* dib, std::size_t available,
                                           std::uint64_t dataLength);

// The 22-byte placeable header of a WMF with these OfficeArt bounds and size.
// Its frame always has left < right and top < bottom: each bound is read as
// the signed 16-bit coordinate it holds (writers store -1 zero-extended as
// 65535, and the far edge as that plus the width), swapped bounds are put in
// order, and a frame without area becomes one of the picture's size at 1440
// units per inch.
std::vector<std::uint8_t> wmfPlaceableHeader(const std::array<std::int32_t, 4>& bounds,
                                             const std::array<std::int32_t, 2>& sizeEmu);

// The size a picture is shown at in the package, in EMUs: from the metafile
// header, or the pixel size in a PNG, JPEG or DIB header at 96 dpi; a
// default square when none can be read.
struct Extent {
    std::int64_t cx = 0;
    std::int64_t cy = 0;
};
Extent pictureExtent(const BlipRef& blip);

}  // namespace b2x
