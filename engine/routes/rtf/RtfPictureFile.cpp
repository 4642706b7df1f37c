/*
 * Writes the data of an RTF picture as a file that stands alone, adding the header that the RTF
 * form leaves out. WriteRtfPicture checks the kind, then either rebuilds a device-dependent bitmap
 * row by row or reads a first chunk and chooses the header from it. Output passes through
 * BoundedOutput, which enforces the byte budget and the stop. The reader signals its end with a
 * zero read, so success is decided only afterwards, by CheckEnd; by then part of the file may have
 * been written.
 */
#include "RtfPictureFile.h"

#include <algorithm>
#include <array>
#include <vector>

#include "LittleEndian.h"

namespace glimmer {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// Stored low byte first, so a metafile that already has the header begins with the bytes D7 CD C6
// 9A.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kBitmapFileHeaderSize = 14;
constexpr std::size_t kBitmapInfoHeaderSize = 40;
constexpr std::size_t kPictFileHeaderSize = 512;

void PutLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The output, held to the bounds: the byte budget and the stop.
class BoundedOutput {
public:
    // Both arguments are kept by reference and must outlive this object.
    BoundedOutput(PictureOutput& out, const ExtractionBounds& bounds) : out_(out), bounds_(bounds) {}
    void Append(const void* data, std::size_t size) {
        // The stop is looked at once per Append, so with chunked copying it takes effect within
        // one chunk.
        if (bounds_.stop && bounds_.stop->load())
            throw ExtractionCut(ExtractionCut::Why::Stopped, "the run was stopped");
        // Written as a subtraction so that the sum cannot overflow; the first test keeps the
        // subtraction from going below zero. With a budget of 100 and 90 written, 20 more fail
        // because 90 > 80, while 10 more just fit. The throw comes before the write, so the output
        // does not pass the budget.
        if (size > bounds_.maxBytes || written_ > bounds_.maxBytes - size)
            throw ExtractionCut(ExtractionCut::Why::OutputLimit, "the output limit was reached");
        out_.Append(data, size);
        written_ += size;
    }
    // Overwrites bytes already appended, so it does not count against the budget or change
    // written().
    void Patch(std::uint64_t offset, const void* data, std::size_t size) { out_.Patch(offset, data, size); }
    std::uint64_t written() const { return written_; }

private:
    PictureOutput& out_;
    const ExtractionBounds& bounds_;
    std::uint64_t written_ = 0;
};

std::string DataTrouble(const RtfPictureReader& reader) {
    switch (reader.DataEnd()) {
        case RtfDataEnd::Complete: return "";
        case RtfDataEnd::Empty: return "it holds no data";
        case RtfDataEnd::OddHexDigits: return "its hex data end in half a byte";
        case RtfDataEnd::NotHex: {
            const auto c = static_cast<unsigned char>(reader.BadCharacter());
            // Only visible ASCII is quoted; a control, space or high byte is given as its number,
            // so that the message stays readable.
            return c >= 0x21 && c < 0x7F ? std::string("its hex data hold the character '") + static_cast<char>(c) + "'"
                                         : "its hex data hold the byte " + std::to_string(c);
        }
        case RtfDataEnd::Truncated: return "the document ends inside it";
        case RtfDataEnd::BinaryCut: return "the document ends inside its \\bin data";
    }
    return "its data cannot be read";
}

// The false marks trouble in the data; CheckRtfPictureKind passes true for pictures whose kind or
// format is not handled.
void Refuse(const std::string& why) { throw RtfPictureRefused(why, false); }

// Reads data until out is full or the data end.
std::size_t ReadFull(RtfPictureReader& reader, std::span<std::uint8_t> out) {
    // One ReadData may return a short piece. Filling the buffer lets the header checks take a
    // short result to mean that the data really ended.
    std::size_t n = 0;
    while (n < out.size()) {
        const std::size_t got = reader.ReadData(out.subspan(n));
        if (got == 0) break;
        n += got;
    }
    return n;
}

// The placeable header of a metafile: the frame in logical units, and how
// many of them make an inch.
std::array<std::uint8_t, 22> PlaceableHeader(const RtfPicture& picture) {
    std::int64_t width = 1440, height = 1440, perInch = 1440;  // a square inch when nothing says more
    // The goal size is in twips, 1440 to the inch, which is the default perInch. Both sides must
    // be positive; otherwise the pair is ignored as a whole.
    if (picture.goalWidth > 0 && picture.goalHeight > 0) {
        width = picture.goalWidth;
        height = picture.goalHeight;
    } else if (picture.width > 0 && picture.height > 0) {
        width = picture.width;
        height = picture.height;
        // Mapping modes 7 and 8 (isotropic and anisotropic) give the size in hundredths of a
        // millimetre, hence 2540 to the inch. Other modes are taken as pixels at 96 to the inch.
        const bool scalable = picture.kindParameter == 7 || picture.kindParameter == 8;
        perInch = scalable ? 2540 : 96;
    }
    // The header's coordinates are signed 16-bit. Halving the units per inch along with the frame
    // keeps the physical size: 40000 by 20000 at 1440 becomes 20000 by 10000 at 720, still about
    // 27.8 inches wide. The floor of 1 keeps perInch from reaching zero.
    while (width > 32767 || height > 32767) {
        width /= 2;
        height /= 2;
        perInch = std::max<std::int64_t>(perInch / 2, 1);
    }
    // The handle, the left and top edges and the reserved field stay zero, so width and height
    // serve directly as the right and bottom edges.
    std::array<std::uint8_t, 22> header{};
    PutLe32(&header[0], kPlaceableKey);
    PutLe16(&header[10], static_cast<std::uint16_t>(width));
    PutLe16(&header[12], static_cast<std::uint16_t>(height));
    PutLe16(&header[14], static_cast<std::uint16_t>(perInch));
    std::uint16_t sum = 0;
    // The checksum is the XOR of the ten 16-bit words before it, so it must be computed after the
    // other fields are set.
    for (std::size_t i = 0; i < 20; i += 2) sum ^= ReadLe16(&header[i]);
    PutLe16(&header[20], sum);
    return header;
}

// Where the pixels of a stored device-independent bitmap begin, counted
// from the start of the file that adds its 14-byte header.
std::uint64_t DibPixelOffset(std::span<const std::uint8_t> dib) {
    // Works only on the bytes at hand, the first chunk in WriteDib, so each field's reach is
    // checked before it is read.
    if (dib.size() < 4) Refuse("its bitmap header is cut short");
    const std::uint32_t headerSize = ReadLe32(dib.data());
    std::uint64_t colours = 0, entrySize = 4, masks = 0;
    if (headerSize == 12) {
        if (dib.size() < 12) Refuse("its bitmap header is cut short");
        const std::uint16_t bits = ReadLe16(&dib[10]);
        // The old 12-byte header has no count of colours used, so the table is always full, with
        // three bytes an entry. At 4 bits that gives 14 + 12 + 16 * 3 = 74.
        colours = bits <= 8 ? 1u << bits : 0;
        entrySize = 3;
    } else if (headerSize >= kBitmapInfoHeaderSize && headerSize <= 124) {
        if (dib.size() < kBitmapInfoHeaderSize) Refuse("its bitmap header is cut short");
        const std::uint16_t bits = ReadLe16(&dib[14]);
        const std::uint32_t compression = ReadLe32(&dib[16]);
        const std::uint32_t used = ReadLe32(&dib[32]);
        // A count of zero means the full table for the depth: 8 bits with a 40-byte header give 14
        // + 40 + 256 * 4 = 1078, and 24 bits give 54. A nonzero count holds at any depth, since a
        // true-colour bitmap may also carry a palette.
        colours = used != 0 ? used : (bits <= 8 ? 1u << bits : 0);
        // Bit-field masks follow a plain info header; larger headers hold them.
        if (headerSize == kBitmapInfoHeaderSize && compression == 3) masks = 12;
        // This compression has an alpha mask too, so four masks of four bytes instead of three.
        if (headerSize == kBitmapInfoHeaderSize && compression == 6) masks = 16;
    } else {
        Refuse("its bitmap header has the unknown size " + std::to_string(headerSize));
    }
    // The sum is 64-bit, so a huge colour count from a damaged header does not wrap to a small
    // offset; WriteDib then compares it with the bytes really written.
    return kBitmapFileHeaderSize + headerSize + masks + colours * entrySize;
}

std::array<std::uint8_t, kBitmapFileHeaderSize> BitmapFileHeader(std::uint64_t fileSize, std::uint64_t pixelOffset) {
    std::array<std::uint8_t, kBitmapFileHeaderSize> header{};
    header[0] = 'B';
    header[1] = 'M';
    // Past 4 GB the field cannot hold the size; readers take 0 as unknown.
    PutLe32(&header[2], fileSize > UINT32_MAX ? 0 : static_cast<std::uint32_t>(fileSize));
    PutLe32(&header[10], static_cast<std::uint32_t>(pixelOffset));
    return header;
}

// Copies the rest of the data as they come.
void CopyRest(RtfPictureReader& reader, std::vector<std::uint8_t>& buffer, BoundedOutput& out) {
    for (;;) {
        const std::size_t n = reader.ReadData(buffer);
        if (n == 0) return;
        out.Append(buffer.data(), n);
    }
}

// ReadData returns zero both at a proper end and at a fault, and only DataEnd tells them apart.
// Call this once a read has returned zero.
void CheckEnd(const RtfPictureReader& reader) {
    if (reader.DataEnd() != RtfDataEnd::Complete) Refuse(DataTrouble(reader));
}

std::uint64_t WriteDib(RtfPictureReader& reader, std::vector<std::uint8_t>& buffer, std::size_t first,
                       BoundedOutput& out) {
    // Computed before any output, so a header that is refused leaves nothing written.
    const std::uint64_t pixelOffset = DibPixelOffset(std::span<const std::uint8_t>(buffer.data(), first));
    // The file header needs the total size, which is known only when the data have ended. Fourteen
    // zero bytes hold its place until the Patch below.
    const std::array<std::uint8_t, kBitmapFileHeaderSize> placeholder{};
    out.Append(placeholder.data(), placeholder.size());
    // The first chunk must go out before CopyRest, which reuses the same buffer.
    out.Append(buffer.data(), first);
    CopyRest(reader, buffer, out);
    CheckEnd(reader);
    // written() already includes the 14-byte header, as pixelOffset does, so the two compare
    // directly. Equality passes: the headers and colour table are then whole, with no pixel bytes
    // after them.
    if (pixelOffset > out.written()) Refuse("its colour table runs past its data");
    const auto header = BitmapFileHeader(out.written(), pixelOffset);
    out.Patch(0, header.data(), header.size());
    return out.written();
}

// Device-dependent rows: checked against the size the document gives, then
// written top down with each row padded to four bytes.
std::uint64_t WriteDdb(RtfPictureReader& reader, const RtfPicture& picture, std::vector<std::uint8_t>& buffer,
                       BoundedOutput& out) {
    const std::int64_t bits = picture.bitsPerPixel;
    const std::int64_t width = picture.width, height = picture.height, rowBytes = picture.widthBytes;
    // The row must hold at least the bits of its pixels, rounded up to bytes: 10 pixels at 1 bit
    // need (10 + 7) / 8 = 2 bytes. A longer row is accepted, since device-dependent rows may carry
    // padding of their own.
    if (width <= 0 || height <= 0 || rowBytes <= 0 || rowBytes < (width * bits + 7) / 8)
        Refuse("its size (\\picw, \\pich, \\wbmwidthbytes) does not describe its rows");
    // Rounds up to a multiple of four, as BMP rows require: 2 becomes 4, 6 becomes 8, and 8 stays.
    const std::uint64_t paddedRow = (static_cast<std::uint64_t>(rowBytes) + 3) & ~std::uint64_t{3};
    const std::uint64_t pixelBytes = paddedRow * static_cast<std::uint64_t>(height);
    const std::uint64_t palette = bits == 1 ? 8 : 0;
    const std::uint64_t pixelOffset = kBitmapFileHeaderSize + kBitmapInfoHeaderSize + palette;

    std::array<std::uint8_t, kBitmapFileHeaderSize + kBitmapInfoHeaderSize + 8> header{};
    // Unlike in WriteDib, the sizes are known beforehand, so the header is final at once. For 10
    // by 5 pixels at 1 bit with 2-byte rows, the pixels take 4 * 5 = 20 bytes from offset 14 + 40
    // + 8 = 62, and the file has 82. The checks on seen below make sure the data agree with it.
    const auto fileHeader = BitmapFileHeader(pixelOffset + pixelBytes, pixelOffset);
    std::copy(fileHeader.begin(), fileHeader.end(), header.begin());
    std::uint8_t* info = header.data() + kBitmapFileHeaderSize;
    PutLe32(info, kBitmapInfoHeaderSize);
    PutLe32(info + 4, static_cast<std::uint32_t>(width));
    // A negative height tells BMP readers that the first row is the top one; with a positive
    // height the picture would appear upside down.
    PutLe32(info + 8, static_cast<std::uint32_t>(-height));  // the rows run top down
    PutLe16(info + 12, 1);
    PutLe16(info + 14, static_cast<std::uint16_t>(bits));
    PutLe32(info + 20, pixelBytes > UINT32_MAX ? 0 : static_cast<std::uint32_t>(pixelBytes));
    if (bits == 1) {
        std::uint8_t* white = info + kBitmapInfoHeaderSize + 4;  // entry 0 stays black
        white[0] = white[1] = white[2] = 0xFF;
    }
    // The array has room for the two-colour palette, but only pixelOffset bytes go out: 62 at 1
    // bit, 54 at 24 or 32 bits.
    out.Append(header.data(), static_cast<std::size_t>(pixelOffset));

    const std::array<std::uint8_t, 3> padding{};
    const std::size_t padSize = static_cast<std::size_t>(paddedRow - static_cast<std::uint64_t>(rowBytes));
    const std::uint64_t expected = static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint64_t>(height);
    // inRow lives outside the loop because a row may begin in one chunk and end in the next; the
    // padding must follow the row's last byte, not the chunk's.
    std::uint64_t seen = 0, inRow = 0;
    for (;;) {
        const std::size_t n = reader.ReadData(buffer);
        if (n == 0) break;
        seen += n;
        // Tested before the chunk is written, so surplus bytes do not reach the file.
        if (seen > expected) Refuse("it holds more than the rows its size gives");
        if (padSize == 0) {
            out.Append(buffer.data(), n);
            continue;
        }
        std::size_t at = 0;
        while (at < n) {
            // Takes up to the end of the row or of the chunk, whichever comes first. With 6-byte
            // rows and a 10-byte chunk the pieces are 6 and 4; the next chunk begins with the
            // missing 2, and then two zero bytes of padding follow.
            const std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(n - at, static_cast<std::uint64_t>(rowBytes) - inRow));
            out.Append(buffer.data() + at, take);
            at += take;
            inRow += take;
            if (inRow == static_cast<std::uint64_t>(rowBytes)) {
                out.Append(padding.data(), padSize);
                inRow = 0;
            }
        }
    }
    // Comes before the count, so that a cut document or bad hex is named as such and not just as
    // too few bytes.
    CheckEnd(reader);
    if (seen != expected) Refuse("it holds fewer bytes than the rows its size gives");
    return out.written();
}

}  // namespace

// The suffix has no dot. The views point at string literals, so they stay valid.
std::string_view RtfPictureSuffix(RtfPictureKind kind) {
    switch (kind) {
        case RtfPictureKind::Png: return "png";
        case RtfPictureKind::Jpeg: return "jpg";
        case RtfPictureKind::Emf: return "emf";
        case RtfPictureKind::Wmf: return "wmf";
        case RtfPictureKind::Dib:
        case RtfPictureKind::Ddb: return "bmp";
        case RtfPictureKind::MacPict: return "pct";
        case RtfPictureKind::Unknown: return "";
    }
    return "";
}

void CheckRtfPictureKind(const RtfPicture& picture) {
    if (picture.kind == RtfPictureKind::Unknown)
        throw RtfPictureRefused(picture.kindWord.empty() ? "it names no kind of picture"
                                                         : "pictures of kind \\" + picture.kindWord + " are not read",
                                true);
    if (picture.kind == RtfPictureKind::Ddb) {
        // At these depths a pixel is either one of two colours, for which WriteDdb supplies a
        // palette, or holds its colour itself. A depth such as 4 or 8 would need a palette that
        // the data do not have.
        if (picture.bitsPerPixel != 1 && picture.bitsPerPixel != 24 && picture.bitsPerPixel != 32)
            throw RtfPictureRefused("a device-dependent bitmap of " + std::to_string(picture.bitsPerPixel) +
                                        " bits per pixel has no colours without the device that made it",
                                    true);
        // A plane count of 0 passes like 1. WriteDdb relies on a single plane, as it copies each
        // row as one run of pixels.
        if (picture.planes > 1) throw RtfPictureRefused("a device-dependent bitmap of several planes", true);
    }
}

// Returns the size of the finished file, added headers included. It throws RtfPictureRefused for a
// picture that cannot be written and ExtractionCut for the budget or the stop; output may hold an
// incomplete file after either.
std::uint64_t WriteRtfPicture(RtfPictureReader& reader, const RtfPicture& picture, PictureOutput& output,
                              const ExtractionBounds& bounds) {
    // Must come before the branch to WriteDdb, which does not check the depth or planes itself.
    CheckRtfPictureKind(picture);
    BoundedOutput out(output, bounds);
    std::vector<std::uint8_t> buffer(kChunk);
    if (picture.kind == RtfPictureKind::Ddb) return WriteDdb(reader, picture, buffer, out);

    const std::size_t first = ReadFull(reader, buffer);
    if (first == 0) {
        // Gives the precise reason when the reader has one; the Refuse after it covers an end
        // reported as complete with no bytes.
        CheckEnd(reader);
        Refuse("it holds no data");
    }
    switch (picture.kind) {
        case RtfPictureKind::Wmf:
            // Data that already start with a placeable header keep it, as a second one would spoil
            // the file. The length test comes first so that fewer than four bytes are not taken
            // for a key.
            if (first < 4 || ReadLe32(buffer.data()) != kPlaceableKey) {
                const auto header = PlaceableHeader(picture);
                out.Append(header.data(), header.size());
            }
            break;
        case RtfPictureKind::MacPict: {
            // A PICT file starts with 512 bytes that readers skip, and the picture data of an RTF
            // document come without them. Zeros are enough.
            const std::array<std::uint8_t, kPictFileHeaderSize> header{};
            out.Append(header.data(), header.size());
            break;
        }
        case RtfPictureKind::Dib: return WriteDib(reader, buffer, first, out);
        // PNG, JPEG and EMF data are complete files already and are copied unchanged.
        default: break;
    }
    out.Append(buffer.data(), first);
    CopyRest(reader, buffer, out);
    CheckEnd(reader);
    return out.written();
}

}  // namespace glimmer
