// The OfficeArt record layer: which records are pictures, where their bytes
// lie, and the Pictures stream walk.
#include <gtest/gtest.h>

#include "ConversionError.h"
#include "OfficeArt.h"
#include "RecordBuilder.h"

namespace b2x::test {
namespace {

// An empty kind marks a pair of type and instance that must not pass as a picture. The name
// becomes part of the test's name, so it has to be unique and made of letters and digits.
struct KindCase {
    const char* name;
    std::uint16_t type;
    std::uint16_t instance;
    std::optional<BlipKind> kind;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KindCase; without it a failing case is printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class BlipKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(BlipKindTest, TypeAndInstanceMustAgree) {
    EXPECT_EQ(blipKindOf(GetParam().type, GetParam().instance), GetParam().kind);
}

// Instances come in pairs that differ in the lowest bit: 0x3D4 and 0x3D5 are both EMF, while 0x3D6
// already belongs to another pair. JPEG accepts two pairs, but the CMYK JPEG type refuses 0x46A,
// so neither the type nor the instance is enough by itself.
INSTANTIATE_TEST_SUITE_P(
    Records, BlipKindTest,
    ::testing::Values(KindCase{"Emf", 0xF01A, 0x3D4, BlipKind::Emf},
                      KindCase{"EmfTwoIds", 0xF01A, 0x3D5, BlipKind::Emf},
                      KindCase{"Wmf", 0xF01B, 0x216, BlipKind::Wmf},
                      KindCase{"PictTwoIds", 0xF01C, 0x543, BlipKind::Pict},
                      KindCase{"Jpeg", 0xF01D, 0x46A, BlipKind::Jpeg},
                      KindCase{"JpegCmykPair", 0xF01D, 0x6E3, BlipKind::Jpeg},
                      KindCase{"Png", 0xF01E, 0x6E0, BlipKind::Png},
                      KindCase{"Dib", 0xF01F, 0x7A9, BlipKind::Dib},
                      KindCase{"Tiff", 0xF029, 0x6E4, BlipKind::Tiff},
                      KindCase{"CmykJpeg", 0xF02A, 0x6E2, BlipKind::CmykJpeg},
                      KindCase{"PngWithJpegInstance", 0xF01E, 0x46A, std::nullopt},
                      KindCase{"EmfNextPair", 0xF01A, 0x3D6, std::nullopt},
                      KindCase{"CmykJpegWithRgbInstance", 0xF02A, 0x46A, std::nullopt},
                      KindCase{"BlipStoreEntry", 0xF007, 0x6E0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadBlip, BitmapBytesFollowOneOrTwoIdsAndTheTag) {
    for (std::uint16_t instance : {0x6E0, 0x6E1}) {
        const Bytes picture = {0x89, 'P', 'N', 'G', 1, 2, 3};
        Bytes stream = {0xAA, 0xBB};  // the record does not start at 0
        append(stream, bitmapBlip(0xF01E, instance, 0x11, picture));
        MemorySource source("Pictures", stream);
        const BlipRef blip = readBlip(source, 2, source.size());
        // An odd instance means a second 16-byte id before the tag. The picture therefore starts
        // at 2 + 8 + 16 + 1 = 27 for 0x6E0 and at 43 for 0x6E1.
        const std::uint64_t ids = (instance & 1) ? 32 : 16;
        EXPECT_EQ(blip.kind, BlipKind::Png);
        EXPECT_EQ(blip.dataOffset, 2 + 8 + ids + 1) << std::hex << instance;
        EXPECT_EQ(blip.dataLength, picture.size());
        EXPECT_EQ(blip.uid[0], 0x11);
    }
}

TEST(ReadBlip, MetafileHeaderGivesBoundsSizeAndStoredBytesWithoutTrailingOnes) {
    MetafileFields m;
    m.size = 5000;
    // Negative bounds show that the fields are read as signed; taken as unsigned 32-bit, -1821
    // would come out as 4294965475.
    m.bounds[0] = -1821;
    m.bounds[3] = -365;
    m.compression = 0x00;
    MemorySource source("Pictures",
                        metafileBlip(0xF01B, 0x216, 0x22, m, Bytes(40, 0x78), Bytes(9, 0)));
    const BlipRef blip = readBlip(source, 0, source.size());
    EXPECT_EQ(blip.kind, BlipKind::Wmf);
    EXPECT_TRUE(blip.deflated);
    // This is the size once inflated, from the header, and is unrelated to the 40 bytes stored.
    EXPECT_EQ(blip.metafileSize, 5000u);
    EXPECT_EQ(blip.bounds[0], -1821);
    EXPECT_EQ(blip.bounds[3], -365);
    EXPECT_EQ(blip.sizeEmu[0], 914400);
    EXPECT_EQ(blip.dataOffset, 8u + 16 + 34);
    // The record holds 49 bytes after the metafile header, 40 saved and 9 trailing. The length has
    // to come from the header's count of saved bytes, not from what is left of the record.
    EXPECT_EQ(blip.dataLength, 40u);
}

struct DamagedCase {
    const char* name;
    Bytes stream;
};

// Overwrites the little-endian length in bytes 4 to 7 and leaves the body as it is, so header and
// content disagree: 5000 becomes 88 13 00 00 in hex. The record must have its eight header bytes.
Bytes withLength(Bytes record, std::uint32_t length) {
    record[4] = static_cast<std::uint8_t>(length);
    record[5] = static_cast<std::uint8_t>(length >> 8);
    record[6] = static_cast<std::uint8_t>(length >> 16);
    record[7] = static_cast<std::uint8_t>(length >> 24);
    return record;
}

std::vector<DamagedCase> damagedBlips() {
    MetafileFields badCompression;
    badCompression.compression = 0x05;
    Bytes savedPastRecord = metafileBlip(0xF01A, 0x3D4, 1, {}, Bytes(10, 0));
    // Offset 52 is the low byte of the saved size: 8 for the record header, 16 for the id, 28 into
    // the metafile header.
    savedPastRecord[8 + 16 + 28] = 11;  // claims one stored byte more than there is
    // Each entry breaks one rule. A length of 16, for instance, is one short of the 17 bytes that
    // id and tag need, and the cut-off header has three of its eight bytes.
    return {
        {"LengthPastStream", withLength(bitmapBlip(0xF01D, 0x46A, 1, Bytes(20, 0xD8)), 0x7FFFFFF0)},
        {"LengthShorterThanIdAndTag",
         withLength(bitmapBlip(0xF01D, 0x46A, 1, Bytes(20, 0xD8)), 16)},
        {"HeaderCutOff", Bytes{0x6A, 0x04, 0x1D}},
        {"InstanceOfAnotherType", bitmapBlip(0xF01D, 0x6E0, 1, Bytes(4, 0))},
        {"UnknownCompression", metafileBlip(0xF01A, 0x3D4, 1, badCompression, Bytes(10, 0))},
        {"SavedBytesPastRecord", savedPastRecord},
    };
}

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedBlipTest : public ::testing::TestWithParam<DamagedCase> {};

// An exception of another type is not caught here and fails the test too, so damage has to be
// reported as a ConversionError.
TEST_P(DamagedBlipTest, IsRefusedAsDamaged) {
    MemorySource source("Pictures", GetParam().stream);
    try {
        readBlip(source, 0, source.size());
        FAIL() << "accepted";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.failure(), Failure::Damaged) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Records, DamagedBlipTest, ::testing::ValuesIn(damagedBlips()),
                         [](const auto& info) { return std::string(info.param.name); });

// A repeat is recognised by id and length together, which is why three of the four records remain,
// in the order of their first appearance.
TEST(PicturesStream, KeepsEachPictureOnceInOrderAndStopsAtPadding) {
    Bytes stream;
    append(stream, bitmapBlip(0xF01D, 0x46A, 0x01, Bytes(30, 0xD8)));
    append(stream, bitmapBlip(0xF01E, 0x6E0, 0x02, Bytes(20, 0x89)));
    append(stream, bitmapBlip(0xF01D, 0x46A, 0x01, Bytes(30, 0xD8)));  // the first one again
    // Same id, other length: a different picture (some writers leave ids zero).
    append(stream, bitmapBlip(0xF01D, 0x46A, 0x01, Bytes(31, 0xD8)));
    stream.insert(stream.end(), 1972, 0);  // zero padding up to the sector
    MemorySource source("Pictures", stream);
    BlipCollection found;
    walkPicturesStream(source, found);
    ASSERT_EQ(found.blips().size(), 3u);
    EXPECT_EQ(found.blips()[0].kind, BlipKind::Jpeg);
    EXPECT_EQ(found.blips()[1].kind, BlipKind::Png);
    EXPECT_EQ(found.blips()[2].dataLength, 31u);
}

TEST(PicturesStream, BlipLengthPastTheStreamIsLeftOutAndEndsTheWalk) {
    Bytes stream = bitmapBlip(0xF01E, 0x6E0, 0x02, Bytes(20, 0x89));
    // The record starts at 45 and claims to end at 45 + 8 + 5000 = 5053 in a stream of 145 bytes.
    // Its length is the only way to the next record, so the sound picture behind it is not
    // reached.
    append(stream, withLength(bitmapBlip(0xF01D, 0x46A, 0x01, Bytes(30, 0xD8)), 5000));
    append(stream, bitmapBlip(0xF01E, 0x6E0, 0x03, Bytes(20, 0x8A)));
    MemorySource source("Pictures", stream);
    BlipCollection found;
    walkPicturesStream(source, found);
    ASSERT_EQ(found.blips().size(), 1u);
    ASSERT_EQ(found.damage().size(), 1u);
    EXPECT_NE(found.damage()[0].find("points past the end of Pictures"), std::string::npos)
        << found.damage()[0];
}

TEST(PicturesStream, BytesThatAreNoRecordAreDamageUnlessTheyAreZeros) {
    for (const bool garbage : {false, true}) {
        Bytes stream = bitmapBlip(0xF01E, 0x6E0, 0x02, Bytes(20, 0x89));
        Bytes tail(300, 0);
        // The odd byte lies well past the first eight of the tail, so a look at one zero header is
        // not enough to call the rest padding. The damage is still reported at 45, where the tail
        // begins (8 + 16 + 1 + 20), not at the byte itself.
        if (garbage) tail[150] = 0x4B;
        append(stream, tail);
        MemorySource source("Pictures", stream);
        BlipCollection found;
        walkPicturesStream(source, found);
        EXPECT_EQ(found.blips().size(), 1u);
        ASSERT_EQ(found.damage().size(), garbage ? 1u : 0u);
        if (garbage) {
            EXPECT_NE(found.damage()[0].find("no picture record at Pictures at 45"),
                      std::string::npos)
                << found.damage()[0];
        }
    }
    // A stream that is damaged from its first byte: no picture, but not silently.
    MemorySource broken("Pictures", Bytes(64, 0x33));
    BlipCollection found;
    walkPicturesStream(broken, found);
    // An empty result must come with a note of damage, so that a broken stream can be told from
    // one without pictures.
    EXPECT_TRUE(found.blips().empty());
    EXPECT_EQ(found.damage().size(), 1u);
}

TEST(PicturesStream, DamagedBlipIsLeftOutAndTheWalkGoesOn) {
    Bytes stream = bitmapBlip(0xF01E, 0x6E0, 0x02, Bytes(20, 0x89));
    // A JPEG type with a PNG instance: no picture record, but its length fits.
    append(stream, bitmapBlip(0xF01D, 0x6E0, 0x01, Bytes(30, 0xD8)));
    append(stream, bitmapBlip(0xF01E, 0x6E0, 0x03, Bytes(20, 0x8A)));
    MemorySource source("Pictures", stream);
    BlipCollection found;
    walkPicturesStream(source, found);
    // The refused record at 45 has a length of 47, which leads to the next one at 45 + 8 + 47 =
    // 100. A wrong kind costs one picture, whereas a wrong length ends the walk.
    EXPECT_EQ(found.blips().size(), 2u);
    ASSERT_EQ(found.damage().size(), 1u);
    EXPECT_NE(found.damage()[0].find("no picture record"), std::string::npos) << found.damage()[0];
}

}  // namespace
}  // namespace b2x::test
