// Turning stored BLIPs into picture files: inflating, the bitmap file header,
// the WMF placeable header, and the shown size.
#include <gtest/gtest.h>
#include <zlib.h>

#include "ConversionError.h"
#include "PictureReader.h"
#include "RecordBuilder.h"

namespace b2x::test {
namespace {

// Gives a zlib stream, header and checksum included, as compress() writes it. The buffer starts at
// compressBound, the worst case, and is cut to the length compress() stores back in size.
// EXPECT_EQ is used because ASSERT_EQ needs a function that returns void.
Bytes deflate(const Bytes& plain) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes out(size);
    EXPECT_EQ(compress(out.data(), &size, plain.data(), static_cast<uLong>(plain.size())), Z_OK);
    out.resize(size);
    return out;
}

// Drains a fresh reader in steps of at most chunk bytes until read() returns 0. Only the n bytes
// just delivered are copied, since a short read leaves older bytes in the rest of the buffer. With
// a new reader per call, the same blip can be read repeatedly.
Bytes readAll(const BlipRef& blip, std::size_t chunk) {
    PictureReader reader(blip);
    Bytes out;
    Bytes buffer(chunk);
    while (std::size_t n = reader.read(buffer.data(), buffer.size()))
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    return out;
}

// A small WMF: its 18-byte header, a unit window, the real window, the end record.
Bytes sampleWmf(std::size_t padding = 0) {
    Bytes w;
    put16(w, 1);
    put16(w, 9);
    put16(w, 0x300);
    put32(w, 0);
    put16(w, 0);
    put32(w, 0);
    put16(w, 0);
    // A window record is 4 + 2 + 2 + 2 = 10 bytes, and its length field counts 16-bit words, hence
    // 5. WMF stores parameters in reverse, so y goes out before x. Function 0x020B sets the origin
    // and 0x020C the extent.
    auto setWindow = [&](std::uint16_t function, std::int16_t x, std::int16_t y) {
        put32(w, 5);
        put16(w, function);
        put16(w, static_cast<std::uint16_t>(y));
        put16(w, static_cast<std::uint16_t>(x));
    };
    setWindow(0x020C, 1, 1);
    setWindow(0x020B, -10, -20);
    setWindow(0x020C, 2564, 635);
    // The padding sits before the end record, whose 6 bytes count as 3 words. Without padding the
    // file is 18 + 3 * 10 + 6 = 54 bytes.
    w.insert(w.end(), padding, 0x42);
    put32(w, 3);
    put16(w, 0);
    return w;
}

TEST(PictureReader, DeflatedWmfGetsAPlaceableHeaderFromTheRecordBoundsWhateverTheChunkSize) {
    const Bytes wmf = sampleWmf(100000);  // more than one inflate chunk
    MetafileFields m;
    m.size = static_cast<std::uint32_t>(wmf.size());
    m.bounds[0] = -1821;
    m.bounds[1] = -2387;
    m.bounds[2] = 64;
    m.bounds[3] = -365;
    // The width is 64 - (-1821) = 1885 units and 1723644 / 914400 = 1.885 inches, so the header
    // must state 1885 / 1.885 = 1000.
    m.sizeEmu[0] = 1723644;  // 1885 units at 1000 units per inch
    m.compression = 0x00;
    // The five trailing bytes lie inside the record but outside its stored length, so they must
    // not show up in the output.
    MemorySource source("Pictures", metafileBlip(0xF01B, 0x216, 1, m, deflate(wmf), Bytes(5, 0)));
    const BlipRef blip = readBlip(source, 0, source.size());
    const Bytes expectedHeader = wmfPlaceableHeader(blip.bounds, blip.sizeEmu);
    ASSERT_EQ(expectedHeader.size(), 22u);
    EXPECT_EQ(ReadLe32(expectedHeader.data()), 0x9AC6CDD7u);
    EXPECT_EQ(static_cast<std::int16_t>(ReadLe16(expectedHeader.data() + 6)), -1821);
    EXPECT_EQ(static_cast<std::int16_t>(ReadLe16(expectedHeader.data() + 12)), -365);
    EXPECT_EQ(ReadLe16(expectedHeader.data() + 14), 1000);  // units per inch
    std::uint16_t checksum = 0;
    // The checksum is the XOR of the ten 16-bit words in bytes 0 to 19 and is kept in bytes 20 and
    // 21.
    for (int i = 0; i < 10; ++i) checksum ^= ReadLe16(expectedHeader.data() + 2 * i);
    EXPECT_EQ(ReadLe16(expectedHeader.data() + 20), checksum);

    Bytes expected = expectedHeader;
    append(expected, wmf);
    // Chunks of 1 and 7 split the 22-byte header over several reads, while 1 << 20 is larger than
    // the whole output, so header and inflated data must join without a gap at either extreme.
    for (std::size_t chunk : {1, 7, 4096, 1 << 20})
        EXPECT_EQ(readAll(blip, chunk), expected) << "chunk " << chunk;
}

// With bounds of {0, 0, 1, 1} the record says nothing useful about the frame, so it has to come
// from the WMF's own window records. The sample sets a 1 by 1 extent first, which must not win
// over the later 2564 by 635. Origin plus extent gives the far corner: -10 + 2564 = 2554 and -20 +
// 635 = 615.
TEST(PictureReader, UnitBoundsGiveWayToTheWindowTheWmfSets) {
    const Bytes wmf = sampleWmf();
    MetafileFields m;
    m.bounds[2] = 1;
    m.bounds[3] = 1;
    MemorySource source("Pictures", metafileBlip(0xF01B, 0x216, 1, m, wmf));
    const Bytes out = readAll(readBlip(source, 0, source.size()), 4096);
    ASSERT_EQ(out.size(), 22 + wmf.size());
    const std::int16_t left = static_cast<std::int16_t>(ReadLe16(out.data() + 6));
    const std::int16_t top = static_cast<std::int16_t>(ReadLe16(out.data() + 8));
    EXPECT_EQ(left, -10);
    EXPECT_EQ(top, -20);
    EXPECT_EQ(static_cast<std::int16_t>(ReadLe16(out.data() + 10)), -10 + 2564);
    EXPECT_EQ(static_cast<std::int16_t>(ReadLe16(out.data() + 12)), -20 + 635);
}

// A WMF that already starts with a placeable header must not get a second one, and an EMF takes
// none. Both are tried stored plain (0xFE) and deflated (0x00), because the reader has to judge
// the picture's own first bytes, not the compressed ones.
TEST(PictureReader, MetafilesThatNeedNoHeaderPassUnchanged) {
    Bytes placeable = wmfPlaceableHeader({0, 0, 100, 100}, {914400, 914400});
    append(placeable, sampleWmf());
    const Bytes emf(300, 0x17);
    struct Case {
        std::uint16_t type, instance;
        Bytes picture;
        bool deflated;
    };
    for (const Case& c : {Case{0xF01B, 0x216, placeable, true},
                          Case{0xF01B, 0x216, placeable, false}, Case{0xF01A, 0x3D4, emf, true},
                          Case{0xF01A, 0x3D4, emf, false}}) {
        MetafileFields m;
        m.compression = c.deflated ? 0x00 : 0xFE;
        MemorySource source("Pictures", metafileBlip(c.type, c.instance, 1, m,
                                                     c.deflated ? deflate(c.picture) : c.picture));
        EXPECT_EQ(readAll(readBlip(source, 0, source.size()), 64), c.picture)
            << std::hex << c.type << " " << c.deflated;
    }
}

// A PICT as stored: size, frame, then the version 2 opcode, then drawing.
Bytes samplePict() {
    Bytes p = {0x00, 0x40, 0, 0, 0, 0, 0, 20, 0, 30, 0x00, 0x11, 0x02, 0xFF};
    p.resize(2000, 0x5C);
    return p;
}

// A PICT file opens with 512 zero bytes that the stored form may or may not hold. The four cases
// must therefore give the same 512 + 2000 = 2512 bytes: the header is added when absent and not
// doubled when present, before or after inflating.
TEST(PictureReader, PictGetsTheEmptyHeaderOfAPictFileOnce) {
    const Bytes pict = samplePict();
    Bytes withHeader(512, 0);
    append(withHeader, pict);
    struct Case {
        const char* name;
        Bytes stored;
        bool deflated;
    };
    for (const Case& c : {Case{"plain", pict, false}, Case{"deflated", pict, true},
                          Case{"header stored already", withHeader, false},
                          Case{"header stored already, deflated", withHeader, true}}) {
        MetafileFields m;
        m.compression = c.deflated ? 0x00 : 0xFE;
        MemorySource source("Pictures", metafileBlip(0xF01C, 0x542, 1, m,
                                                     c.deflated ? deflate(c.stored) : c.stored));
        const BlipRef blip = readBlip(source, 0, source.size());
        EXPECT_EQ(readAll(blip, 100), withHeader) << c.name;
        EXPECT_STREQ(extensionOf(blip.kind), "pct");
        EXPECT_STREQ(contentTypeOf(blip.kind), "image/x-pict");
    }
}

// Both arrays run left, top, right, bottom: bounds as the record holds them in 32 bits, frame as
// the 16-bit header fields must read back.
struct FrameCase {
    const char* name;
    std::array<std::int32_t, 4> bounds;
    std::array<std::int32_t, 4> frame;
};

// GoogleTest finds this overload through the type's namespace and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class WmfFrameTest : public ::testing::TestWithParam<FrameCase> {};

// The four frame fields start at byte 6 and are read as signed 16-bit values. Apart from matching
// the expected frame, left must lie below right and top below bottom, so a swapped or empty frame
// fails even if the table were wrong.
TEST_P(WmfFrameTest, PlaceableFrameIsSignedAndPositive) {
    const Bytes h = wmfPlaceableHeader(GetParam().bounds, {1524000, 914400});
    ASSERT_EQ(h.size(), 22u);
    std::array<std::int32_t, 4> frame;
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<std::int16_t>(ReadLe16(h.data() + 6 + 2 * i));
    EXPECT_EQ(frame, GetParam().frame);
    EXPECT_LT(frame[0], frame[2]);
    EXPECT_LT(frame[1], frame[3]);
    std::uint16_t checksum = 0;
    for (int i = 0; i < 10; ++i) checksum ^= ReadLe16(h.data() + 2 * i);
    EXPECT_EQ(ReadLe16(h.data() + 20), checksum);
}

// Values from 32768 up stand for negative ones stored without their sign: 65535 - 65536 = -1, and
// the far edge 67139 - 65536 = 1603 keeps the width of 1604. Swapped edges are put in order. For
// the empty frame, 1524000 / 914400 * 1440 = 2400 and 914400 / 914400 * 1440 = 1440.
INSTANTIATE_TEST_SUITE_P(
    Wmf, WmfFrameTest,
    ::testing::Values(
        FrameCase{"Plain", {0, 0, 2257, 1372}, {0, 0, 2257, 1372}},
        // -1,-1 stored zero-extended, the far edges as that plus the size.
        FrameCase{"ZeroExtendedNegativeOrigin", {65535, 65535, 67139, 66507}, {-1, -1, 1603, 971}},
        FrameCase{"ZeroExtendedAll", {0xF8E3, 0xF6AD, 64, 0xFE93}, {-1821, -2387, 64, -365}},
        FrameCase{"SignExtendedNegative", {-1821, -2387, 64, -365}, {-1821, -2387, 64, -365}},
        FrameCase{"Swapped", {500, 400, 100, 50}, {100, 50, 500, 400}},
        // No area: the picture's size (1.667 x 1 inch) at 1440 units per inch.
        FrameCase{"NoArea", {7, 7, 7, 7}, {0, 0, 2400, 1440}}),
    [](const auto& info) { return std::string(info.param.name); });

// The garbage fails at once, as 0x5A is no valid start of a zlib stream; the cut stream starts
// well but ends before its end mark. Reading must throw in both cases, since returning 0 would
// pass a partial picture off as complete. readBlip stays outside the try block: the record itself
// is well formed, and the damage shows only on reading.
TEST(PictureReader, BrokenOrShortDeflateDataIsDamaged) {
    Bytes good = deflate(Bytes(5000, 0x33));
    Bytes garbage(200, 0x5A);
    Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    for (const Bytes& stored : {garbage, cut}) {
        MetafileFields m;
        m.compression = 0x00;
        MemorySource source("Pictures", metafileBlip(0xF01A, 0x3D4, 1, m, stored));
        const BlipRef blip = readBlip(source, 0, source.size());
        try {
            readAll(blip, 4096);
            FAIL() << "read to the end";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.failure(), Failure::Damaged);
        }
    }
}

struct DibCase {
    const char* name;
    Bytes header;  // the start of the DIB
    std::uint32_t offBits;
};

// The fields written here fill 40 bytes; a larger size, such as 124 for a V5 header, is reached
// with zeros. The picture is 22 by 23 pixels, and used is the number of colour table entries,
// where 0 means the full table for the bit depth.
Bytes infoHeader(std::uint32_t size, std::uint16_t bits, std::uint32_t compression,
                 std::uint32_t used) {
    Bytes h;
    put32(h, size);
    put32(h, 22);
    put32(h, 23);
    put16(h, 1);
    put16(h, bits);
    put32(h, compression);
    put32(h, 0);
    put32(h, 0);
    put32(h, 0);
    put32(h, used);
    put32(h, 0);
    h.resize(size, 0);
    return h;
}

// The older 12-byte header holds width and height in 16 bits and has no compression or colour
// count field.
Bytes coreHeader(std::uint16_t bits) {
    Bytes h;
    put32(h, 12);
    put16(h, 22);
    put16(h, 23);
    put16(h, 1);
    put16(h, bits);
    return h;
}

void PrintTo(const DibCase& c, std::ostream* os) { *os << c.name; }

class BitmapHeaderTest : public ::testing::TestWithParam<DibCase> {};

// The function gets at most the first 40 bytes plus the full length, so the 124-byte header must
// be measured by its size field, not by the bytes at hand. The 2000 extra bytes leave room for
// masks, colour table and pixels.
TEST_P(BitmapHeaderTest, PixelsStartAfterInfoHeaderMasksAndColourTable) {
    Bytes dib = GetParam().header;
    dib.resize(dib.size() + 2000, 0);
    const Bytes h = bitmapFileHeader(dib.data(), std::min<std::size_t>(dib.size(), 40), dib.size());
    ASSERT_EQ(h.size(), 14u);
    EXPECT_EQ(h[0], 'B');
    EXPECT_EQ(h[1], 'M');
    EXPECT_EQ(ReadLe32(h.data() + 2), 14 + dib.size());
    EXPECT_EQ(ReadLe32(h.data() + 10), GetParam().offBits);
}

// Colour table entries take 4 bytes, so 256 give 1024 and 16 give 64. Bit fields after a 40-byte
// header add three 4-byte masks, 12 bytes, but a V5 header holds its masks inside. A core header
// uses 3-byte entries: 16 * 3 = 48.
INSTANTIATE_TEST_SUITE_P(
    Dib, BitmapHeaderTest,
    ::testing::Values(DibCase{"TrueColour", infoHeader(40, 24, 0, 0), 14 + 40},
                      DibCase{"Palette256", infoHeader(40, 8, 0, 0), 14 + 40 + 1024},
                      DibCase{"PaletteUsed16", infoHeader(40, 8, 0, 16), 14 + 40 + 64},
                      DibCase{"BitFields", infoHeader(40, 16, 3, 0), 14 + 40 + 12},
                      DibCase{"V5Header", infoHeader(124, 32, 3, 0), 14 + 124},
                      DibCase{"CoreHeader4Bit", coreHeader(4), 14 + 12 + 48}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureReader, DibGetsItsFileHeaderInFront) {
    Bytes dib = infoHeader(40, 24, 0, 0);
    // A row is 22 * 3 = 66 bytes, padded by 2 to a multiple of 4. The DIB is thus 40 + 23 * 68 =
    // 1604 bytes and the finished file 1618.
    dib.resize(40 + 22 * 23 * 3 + 23 * 2, 0x7F);
    MemorySource source("Data", bitmapBlip(0xF01F, 0x7A8, 1, dib));
    const BlipRef blip = readBlip(source, 0, source.size());
    PictureReader reader(blip);
    ASSERT_TRUE(reader.knownSize().has_value());
    EXPECT_EQ(*reader.knownSize(), 14 + dib.size());
    const Bytes out = readAll(blip, 100);
    ASSERT_EQ(out.size(), 14 + dib.size());
    EXPECT_TRUE(std::equal(dib.begin(), dib.end(), out.begin() + 14));
}

// At 96 dpi a pixel is 914400 / 96 = 9525 EMU. PNG gives width before height, JPEG height before
// width, so 30 then 40 must become 40 by 30. The JPEG's APP0 length of 4 counts its own two bytes,
// and its frame header is the progressive kind, 0xC2. A metafile takes its size from the record,
// and the TIFF record, whose ten zero bytes give no size, falls back to 2 by 2 inches.
TEST(PictureExtent, ComesFromThePictureHeadersAtNinetySixDpi) {
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13,
                 'I',  'H', 'D', 'R', 0,    0,    0,    100,  0, 0, 0, 50};
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0,  0,  // an APP0 segment to hop over
                  0xFF, 0xC2, 0,    11,   8, 0, 30, 0, 40, 3, 0, 0, 0};
    Bytes dib = infoHeader(40, 24, 0, 0);
    MetafileFields m;
    struct Case {
        Bytes record;
        Extent extent;
    };
    const std::int64_t px = 9525;
    for (const Case& c :
         {Case{bitmapBlip(0xF01E, 0x6E0, 1, png), {100 * px, 50 * px}},
          Case{bitmapBlip(0xF01D, 0x46A, 1, jpeg), {40 * px, 30 * px}},
          Case{bitmapBlip(0xF01F, 0x7A8, 1, dib), {22 * px, 23 * px}},
          Case{metafileBlip(0xF01A, 0x3D4, 1, m, Bytes(10, 0)), {914400, 457200}},
          Case{bitmapBlip(0xF029, 0x6E4, 1, Bytes(10, 0)), {2 * 914400, 2 * 914400}}}) {
        MemorySource source("Data", c.record);
        const Extent e = pictureExtent(readBlip(source, 0, source.size()));
        EXPECT_EQ(e.cx, c.extent.cx);
        EXPECT_EQ(e.cy, c.extent.cy);
    }
}

}  // namespace
}  // namespace b2x::test
