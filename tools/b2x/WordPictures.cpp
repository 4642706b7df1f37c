#include "WordPictures.h"

#include <set>
#include <string>
#include <vector>

#include "ConversionError.h"

namespace b2x {

namespace {

constexpr std::uint16_t kWordIdent = 0xA5EC;
// Word 97 writes 0x00C1; Word 6 and 95 files, whose information block has a
// different layout and no drawing group, stay below 0x00C0.
constexpr std::uint16_t kFirstWord97Fib = 0x00C0;

// Positions in the fc/lcb pairs of the information block.
constexpr std::size_t kPairPlcfBteChpx = 12;
constexpr std::size_t kPairDggInfo = 50;

constexpr std::uint64_t kPageSize = 512;
constexpr std::uint16_t kPictureHeaderSize = 0x44;
constexpr std::uint16_t kMappingModeShapeFile = 0x66;  // a picture name follows the header

// Character property modifiers that matter here.
constexpr std::uint16_t kSprmPicLocation = 0x6A03;
constexpr std::uint16_t kSprmFData = 0x0806;
constexpr std::uint16_t kSprmFOle2 = 0x080A;

struct FcLcb {
    std::uint32_t fc = 0;
    std::uint32_t lcb = 0;
};

std::vector<std::uint8_t> readBytes(ByteSource& s, std::uint64_t offset, std::uint64_t n,
                                    const char* what) {
    if (!s.contains(offset, n))
        damaged(std::string(what) + " points outside the " + s.name() + " stream");
    std::vector<std::uint8_t> bytes(n);
    if (!s.readAt(offset, bytes.data(), bytes.size())) damaged(std::string("cannot read ") + what);
    return bytes;
}

std::uint16_t readU16(ByteSource& s, std::uint64_t offset) {
    std::uint8_t b[2];
    if (!s.readAt(offset, b, 2)) damaged("file information block cut off");
    return le16(b);
}

// The pairs of the information block that this converter needs.
struct FibPairs {
    FcLcb plcfBteChpx;
    FcLcb dggInfo;
};

FibPairs readFibPairs(ByteSource& wd) {
    // The block grows by counted arrays: 16-bit values, 32-bit values, then fc/lcb pairs.
    std::uint64_t pos = 32;
    const std::uint16_t csw = readU16(wd, pos);
    pos += 2 + 2ull * csw;
    const std::uint16_t cslw = readU16(wd, pos);
    pos += 2 + 4ull * cslw;
    const std::uint16_t pairs = readU16(wd, pos);
    pos += 2;
    if (pairs <= kPairDggInfo) damaged("file information block too short for the drawing group");
    auto pair = [&](std::size_t index) {
        auto b = readBytes(wd, pos + 8 * index, 8, "file information block");
        return FcLcb{le32(b.data()), le32(b.data() + 4)};
    };
    return {pair(kPairPlcfBteChpx), pair(kPairDggInfo)};
}

// The operand size of a property modifier, from its top three bits; 0 for the
// variable-length ones, whose size is the byte after the modifier.
std::size_t operandSize(std::uint16_t sprm) {
    switch (sprm >> 13) {
        case 0:
        case 1:
            return 1;
        case 2:
        case 4:
        case 5:
            return 2;
        case 3:
            return 4;
        case 7:
            return 3;
        default:
            return 0;
    }
}

// Picture locations in the text, from the character property pages, in page
// and run order, each once. Runs of form fields and OLE objects point at other
// kinds of data and are left out.
std::vector<std::uint32_t> pictureLocations(ByteSource& wd, ByteSource& table, FcLcb plc) {
    std::vector<std::uint32_t> locations;
    if (plc.lcb == 0) return locations;
    if (plc.lcb < 4 || (plc.lcb - 4) % 8 != 0)
        damaged("character property bin table has an odd length");
    const auto bytes = readBytes(table, plc.fc, plc.lcb, "character property bin table");
    const std::size_t count = (plc.lcb - 4) / 8;
    const std::uint8_t* pns = bytes.data() + 4 * (count + 1);
    std::set<std::uint32_t> seen;
    std::set<std::uint32_t> pagesSeen;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t pn = le32(pns + 4 * i) & 0x3FFFFF;
        if (!pagesSeen.insert(pn).second) continue;
        const auto page = readBytes(wd, pn * kPageSize, kPageSize, "character property page");
        const std::size_t runs = page[511];
        if (runs == 0 || 4 * (runs + 1) + runs > 511)
            damaged("character property page with a bad run count");
        const std::uint8_t* offsets = page.data() + 4 * (runs + 1);
        for (std::size_t r = 0; r < runs; ++r) {
            const std::size_t at = 2u * offsets[r];
            if (at == 0) continue;  // the run has default properties
            if (at >= 511) damaged("character properties outside their page");
            const std::size_t cb = page[at];
            if (at + 1 + cb > 511) damaged("character properties run past their page");
            const std::uint8_t* g = page.data() + at + 1;
            std::optional<std::uint32_t> location;
            bool otherData = false;
            for (std::size_t k = 0; k + 2 <= cb;) {
                const std::uint16_t sprm = le16(g + k);
                k += 2;
                std::size_t size = operandSize(sprm);
                if (size == 0) {
                    if (k >= cb) break;
                    size = g[k++];
                }
                if (k + size > cb) break;
                if (sprm == kSprmPicLocation && size == 4) location = le32(g + k);
                if ((sprm == kSprmFData || sprm == kSprmFOle2) && g[k] != 0) otherData = true;
                k += size;
            }
            if (location && !otherData && seen.insert(*location).second)
                locations.push_back(*location);
        }
    }
    return locations;
}

// The picture header at a location of the Data stream, then the inline shape
// and the blip store entries that embed the picture.
void collectInlinePicture(ByteSource& data, std::uint32_t location, BlipCollection& out) {
    std::uint8_t head[8];
    if (!data.readAt(location, head, sizeof head))
        damaged("picture location " + std::to_string(location) + " outside the Data stream");
    const std::uint32_t lcb = le32(head);
    const std::uint16_t cbHeader = le16(head + 4);
    const std::uint16_t mm = le16(head + 6);
    // Anything else there is no picture header of this format (some writers
    // point runs at older picture data); it holds no OfficeArt picture.
    if (cbHeader != kPictureHeaderSize || lcb < cbHeader) return;
    if (!data.contains(location, lcb))
        damaged("picture at " + std::to_string(location) + " runs past the Data stream");
    const std::uint64_t end = static_cast<std::uint64_t>(location) + lcb;
    std::uint64_t pos = static_cast<std::uint64_t>(location) + cbHeader;
    if (mm == kMappingModeShapeFile) {
        std::uint8_t cch = 0;
        if (!data.readAt(pos, &cch, 1)) damaged("picture name cut off");
        pos += 1 + cch;
        if (pos > end) damaged("picture name runs past its picture");
    }
    auto shape = readRecordHeader(data, pos);
    if (!shape || end - pos < 8 || shape->type != record::SpContainer) return;
    if (shape->length > end - pos - 8) damaged("inline shape runs past its picture");
    pos += 8 + static_cast<std::uint64_t>(shape->length);
    while (end - pos >= 8) {
        auto h = readRecordHeader(data, pos);
        if (!h) break;
        if (h->type == record::Fbse) {
            Fbse f = readFbse(data, pos, end);
            if (f.embedded) out.add(*f.embedded);
        } else if (isBlipType(h->type)) {
            out.add(readBlip(data, pos, end));
        } else {
            break;
        }
        pos += 8 + static_cast<std::uint64_t>(h->length);
    }
}

void collectBlipStore(ByteSource& table, ByteSource& wd, FcLcb dgg, BlipCollection& out) {
    if (dgg.lcb == 0) return;
    if (!table.contains(dgg.fc, dgg.lcb))
        damaged("drawing group points outside the " + table.name() + " stream");
    const std::uint64_t groupEnd = static_cast<std::uint64_t>(dgg.fc) + dgg.lcb;
    auto group = readRecordHeader(table, dgg.fc);
    if (!group || group->type != record::DggContainer)
        damaged("no drawing group where the file says");
    if (group->length > groupEnd - dgg.fc - 8) damaged("drawing group runs past its space");
    std::uint64_t pos = dgg.fc + 8ull;
    const std::uint64_t end = pos + group->length;
    while (end - pos >= 8) {
        auto h = readRecordHeader(table, pos);
        if (!h || h->length > end - pos - 8) damaged("drawing group record runs past the group");
        if (h->type == record::BStoreContainer) {
            std::uint64_t p = pos + 8;
            const std::uint64_t storeEnd = p + h->length;
            while (storeEnd - p >= 8) {
                auto r = readRecordHeader(table, p);
                if (!r || r->length > storeEnd - p - 8)
                    damaged("blip store record runs past the store");
                if (r->type == record::Fbse) {
                    Fbse f = readFbse(table, p, storeEnd);
                    if (f.embedded) {
                        out.add(*f.embedded);
                    } else if (f.size != 0 && f.foDelay != kNoDelayOffset) {
                        if (!wd.contains(f.foDelay, 8))
                            damaged(
                                "blip store entry points outside the WordDocument stream (offset " +
                                std::to_string(f.foDelay) + ")");
                        out.add(readBlip(wd, f.foDelay, wd.size()));
                    }
                } else if (isBlipType(r->type)) {
                    out.add(readBlip(table, p, storeEnd));
                }
                p += 8 + static_cast<std::uint64_t>(r->length);
            }
        }
        pos += 8 + static_cast<std::uint64_t>(h->length);
    }
}

}  // namespace

WordFileInfo readWordFileInfo(ByteSource& wordDocument) {
    std::uint8_t b[12];
    if (!wordDocument.readAt(0, b, sizeof b) || le16(b) != kWordIdent)
        throw ConversionError(Failure::WrongKind,
                              "not a Word 97-2003 document (no Word file information block)");
    if (le16(b + 2) < kFirstWord97Fib)
        throw ConversionError(Failure::WrongKind,
                              "a Word 6.0/95 document; only Word 97-2003 documents are supported");
    const std::uint16_t flags = le16(b + 10);
    WordFileInfo info;
    info.template_ = (flags & 0x0001) != 0;
    info.encrypted = (flags & 0x0100) != 0;
    info.useTable1 = (flags & 0x0200) != 0;
    return info;
}

void collectWordPictures(const WordStreams& streams, BlipCollection& out) {
    ByteSource& wd = *streams.wordDocument;
    const WordFileInfo info = readWordFileInfo(wd);
    ByteSource* table = info.useTable1 ? streams.table1 : streams.table0;
    if (!table)
        damaged(std::string("the table stream ") + (info.useTable1 ? "1Table" : "0Table") +
                " is missing");
    const FibPairs pairs = readFibPairs(wd);
    if (streams.data) {
        for (std::uint32_t location : pictureLocations(wd, *table, pairs.plcfBteChpx))
            collectInlinePicture(*streams.data, location, out);
    }
    collectBlipStore(*table, wd, pairs.dggInfo, out);
}

}  // namespace b2x
