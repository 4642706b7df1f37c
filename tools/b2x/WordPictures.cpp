#include "WordPictures.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ConversionError.h"

namespace b2x {

namespace {

constexpr std::uint16_t kWordIdent = 0xA5EC;
// Word 6 and 95 begin their information block with this mark instead; some
// of their files carry the Word 97 mark with a version below Word 97's.
constexpr std::uint16_t kWord6Ident = 0xA5DC;
// Word 97 writes 0x00C1; Word 6 and 95 files, whose information block has a
// different layout and no drawing group, stay below 0x00C0 (0x65 to 0x68).
constexpr std::uint16_t kFirstWord97Fib = 0x00C0;
constexpr const char* kWord6Message =
    "a Word 6.0/95 document; only Word 97-2003 documents are read";

// Positions in the fc/lcb pairs of the information block.
constexpr std::size_t kPairPlcfBteChpx = 12;
constexpr std::size_t kPairClx = 33;
constexpr std::size_t kPairPlcSpaMom = 40;
constexpr std::size_t kPairPlcSpaHdr = 41;
constexpr std::size_t kPairDggInfo = 50;

constexpr std::uint64_t kPageSize = 512;
constexpr std::uint16_t kPictureHeaderSize = 0x44;
constexpr std::uint16_t kMappingModeShapeFile = 0x66;  // a picture name follows the header

// Character property modifiers that matter here.
constexpr std::uint16_t kSprmPicLocation = 0x6A03;
constexpr std::uint16_t kSprmFData = 0x0806;
constexpr std::uint16_t kSprmFOle2 = 0x080A;

// The shape property that names a shape's picture in the blip store.
constexpr std::uint16_t kPropertyPib = 0x0104;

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
    return ReadLe16(b);
}

// The pairs of the information block that this converter needs.
struct FibPairs {
    FcLcb plcfBteChpx;
    FcLcb clx;
    FcLcb plcSpaMom;
    FcLcb plcSpaHdr;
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
        return FcLcb{ReadLe32(b.data()), ReadLe32(b.data() + 4)};
    };
    return {pair(kPairPlcfBteChpx), pair(kPairClx), pair(kPairPlcSpaMom), pair(kPairPlcSpaHdr),
            pair(kPairDggInfo)};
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

// A character run that carries a picture location: where its picture header
// lies in the Data stream, and which bytes of the WordDocument stream the run
// covers.
struct TextPicture {
    std::uint32_t location = 0;
    std::uint32_t fc = 0;
    std::uint32_t fcEnd = 0;
};

// Character runs with a picture location, from the character property pages,
// in page and run order. Runs of form fields and OLE objects point at other
// kinds of data and are left out. Whether a run holds a picture character is
// for the caller to tell (pictureCharacterIn).
std::vector<TextPicture> runsWithPictureLocation(ByteSource& wd, ByteSource& table, FcLcb plc) {
    std::vector<TextPicture> found;
    if (plc.lcb == 0) return found;
    if (plc.lcb < 4 || (plc.lcb - 4) % 8 != 0)
        damaged("character property bin table has an odd length");
    const auto bytes = readBytes(table, plc.fc, plc.lcb, "character property bin table");
    const std::size_t count = (plc.lcb - 4) / 8;
    const std::uint8_t* pns = bytes.data() + 4 * (count + 1);
    std::set<std::uint32_t> pagesSeen;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t pn = ReadLe32(pns + 4 * i) & 0x3FFFFF;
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
                const std::uint16_t sprm = ReadLe16(g + k);
                k += 2;
                std::size_t size = operandSize(sprm);
                if (size == 0) {
                    if (k >= cb) break;
                    size = g[k++];
                }
                if (k + size > cb) break;
                if (sprm == kSprmPicLocation && size == 4) location = ReadLe32(g + k);
                if ((sprm == kSprmFData || sprm == kSprmFOle2) && g[k] != 0) otherData = true;
                k += size;
            }
            if (location && !otherData)
                found.push_back({*location, ReadLe32(page.data() + 4 * r),
                                 ReadLe32(page.data() + 4 * (r + 1))});
        }
    }
    return found;
}

// The pieces of the text: which character positions lie where in the
// WordDocument stream, one or two bytes each.
struct Piece {
    std::uint32_t cpStart = 0;
    std::uint32_t cpEnd = 0;
    std::uint64_t fc = 0;
    std::uint32_t charSize = 2;
};

std::vector<Piece> readPieces(ByteSource& table, FcLcb clx) {
    std::vector<Piece> pieces;
    if (clx.lcb == 0) return pieces;
    const auto bytes = readBytes(table, clx.fc, clx.lcb, "piece table");
    std::size_t pos = 0;
    // Property sets (type 1) come first, then the piece table itself (type 2).
    while (pos + 3 <= bytes.size() && bytes[pos] == 0x01) pos += 3 + ReadLe16(&bytes[pos + 1]);
    if (pos + 5 > bytes.size() || bytes[pos] != 0x02) damaged("no piece table where the file says");
    const std::uint32_t lcb = ReadLe32(&bytes[pos + 1]);
    pos += 5;
    if (lcb > bytes.size() - pos || lcb < 4 || (lcb - 4) % 12 != 0)
        damaged("piece table length does not fit");
    const std::size_t count = (lcb - 4) / 12;
    const std::uint8_t* cps = &bytes[pos];
    const std::uint8_t* descriptors = cps + 4 * (count + 1);
    for (std::size_t i = 0; i < count; ++i) {
        Piece p;
        p.cpStart = ReadLe32(cps + 4 * i);
        p.cpEnd = ReadLe32(cps + 4 * (i + 1));
        const std::uint32_t fc = ReadLe32(descriptors + 8 * i + 2);
        if (fc & 0x40000000) {  // eight-bit characters, at half the stored offset
            p.fc = (fc & 0x3FFFFFFF) / 2;
            p.charSize = 1;
        } else {
            p.fc = fc;
        }
        if (p.cpEnd > p.cpStart) pieces.push_back(p);
    }
    return pieces;
}

std::optional<std::uint32_t> characterPosition(const std::vector<Piece>& pieces, std::uint64_t fc) {
    for (const Piece& p : pieces) {
        const std::uint64_t bytes = static_cast<std::uint64_t>(p.cpEnd - p.cpStart) * p.charSize;
        if (fc >= p.fc && fc - p.fc < bytes)
            return static_cast<std::uint32_t>(p.cpStart + (fc - p.fc) / p.charSize);
    }
    return std::nullopt;
}

// The character that stands for an inline picture. Word leaves a picture
// location in the properties of other characters too (a field's end mark,
// the padding after a picture); only this character shows the picture.
constexpr std::uint16_t kPictureCharacter = 0x01;

// Where in the WordDocument stream the run's first picture character lies,
// or nullopt when it has none. The run is read a small piece at a time, in
// the encoding of each text piece it overlaps (a run may begin before the
// text does). Without a piece table every byte of the run is looked at: the
// character's first byte is 01 in both encodings.
std::optional<std::uint32_t> pictureCharacterIn(ByteSource& wd, const std::vector<Piece>& pieces,
                                                const TextPicture& run) {
    const std::uint64_t runEnd = std::min<std::uint64_t>(run.fcEnd, wd.size());
    auto scan = [&](std::uint64_t from, std::uint64_t to,
                    std::uint64_t charSize) -> std::optional<std::uint32_t> {
        std::uint8_t buffer[512];
        for (std::uint64_t at = from; to - at >= charSize;) {
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::uint64_t>(sizeof buffer, (to - at) / charSize * charSize));
            if (!wd.readAt(at, buffer, n)) return std::nullopt;
            for (std::size_t k = 0; k + charSize <= n; k += charSize) {
                const std::uint16_t c = charSize == 2 ? ReadLe16(buffer + k) : buffer[k];
                if (c == kPictureCharacter) return static_cast<std::uint32_t>(at + k);
            }
            at += n;
        }
        return std::nullopt;
    };
    if (pieces.empty()) return run.fc < runEnd ? scan(run.fc, runEnd, 1) : std::nullopt;
    std::optional<std::uint32_t> first;
    for (const Piece& p : pieces) {
        const std::uint64_t pieceEnd =
            p.fc + static_cast<std::uint64_t>(p.cpEnd - p.cpStart) * p.charSize;
        // Characters start at the piece's first byte and every charSize bytes after it.
        std::uint64_t from = std::max<std::uint64_t>(run.fc, p.fc);
        from += (from - p.fc) % p.charSize;
        const std::uint64_t to = std::min(runEnd, pieceEnd);
        if (from >= to) continue;
        if (auto found = scan(from, to, p.charSize); found && (!first || *found < *first))
            first = found;
    }
    return first;
}

// The picture header at a location of the Data stream, then the inline shape
// and the blip store entries that embed the picture.
void readInlinePicture(ByteSource& data, std::uint32_t location, std::vector<BlipRef>& out) {
    std::uint8_t head[8];
    if (!data.readAt(location, head, sizeof head))
        damaged("picture location " + std::to_string(location) + " outside the Data stream");
    const std::uint32_t lcb = ReadLe32(head);
    const std::uint16_t cbHeader = ReadLe16(head + 4);
    const std::uint16_t mm = ReadLe16(head + 6);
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
            if (f.embedded) out.push_back(*f.embedded);
        } else if (isBlipType(h->type)) {
            out.push_back(readBlip(data, pos, end));
        } else {
            break;
        }
        pos += 8 + static_cast<std::uint64_t>(h->length);
    }
}

// A blip store entry: its picture, and whether the document uses it.
struct StoreEntry {
    std::optional<BlipRef> blip;
    bool unused = false;  // reference count 0: a picture the document no longer shows
    std::string whyUnreadable;  // of an unused entry, told only if a shape shows it
};

// The drawing group: its blip store in store order (an entry that stores
// nothing is empty), and which store entry each floating shape shows.
struct DrawingGroup {
    std::vector<StoreEntry> store;
    std::map<std::uint32_t, std::uint32_t> pictureOfShape;  // shape id -> 1-based store index
};

// An entry that cannot be read is left out (and stays an empty entry, so that
// the shapes' store indexes still name the right ones). An unused entry is
// kept aside: Word leaves deleted pictures in the store, often with an offset
// that no longer points into the WordDocument stream. Only a shape that still
// shows it makes it a picture, so a broken unused entry costs nothing.
void readBlipStore(ByteSource& table, ByteSource& wd, std::uint64_t pos, std::uint64_t end,
                   DrawingGroup& group, BlipCollection& damage) {
    while (end - pos >= 8) {
        auto r = readRecordHeader(table, pos);
        if (!r || r->length > end - pos - 8) damaged("blip store record runs past the store");
        StoreEntry entry;
        readOrLeaveOut(damage, [&] {
            if (r->type == record::Fbse) {
                Fbse f = readFbse(table, pos, end, EmbeddedBlip::Skip);
                entry.unused = f.cRef == 0;
                try {
                    if (f.embeddedAt) {
                        entry.blip = readBlip(table, *f.embeddedAt, f.end);
                    } else if (f.size != 0 && f.foDelay != kNoDelayOffset) {
                        if (!wd.contains(f.foDelay, 8))
                            damaged("blip store entry points outside the WordDocument stream (offset " +
                                    std::to_string(f.foDelay) + ")");
                        entry.blip = readBlip(wd, f.foDelay, wd.size());
                    }
                } catch (const ConversionError& e) {
                    if (e.failure() != Failure::Damaged || !entry.unused) throw;
                    entry.whyUnreadable = e.what();
                }
            } else if (isBlipType(r->type)) {
                entry.blip = readBlip(table, pos, end);
            }
        });
        group.store.push_back(entry);
        pos += 8 + static_cast<std::uint64_t>(r->length);
    }
}

// Shape ids and the store entry each shape's properties name, through nested
// group and shape containers. Nesting deeper than any drawing has is refused
// rather than followed, so that crafted files cannot exhaust the stack.
void readShapes(ByteSource& table, std::uint64_t pos, std::uint64_t end, int depth,
                DrawingGroup& group) {
    if (depth > 32) damaged("drawing nested too deeply");
    std::optional<std::uint32_t> spid;
    std::optional<std::uint32_t> pib;
    while (end - pos >= 8) {
        auto h = readRecordHeader(table, pos);
        if (!h || h->length > end - pos - 8) damaged("drawing record runs past its container");
        const std::uint64_t body = pos + 8;
        if (h->version == 0xF) {
            readShapes(table, body, body + h->length, depth + 1, group);
        } else if (h->type == record::Fsp && h->length >= 4) {
            std::uint8_t b[4];
            if (table.readAt(body, b, 4)) spid = ReadLe32(b);
        } else if (h->type == record::Opt) {
            const std::uint64_t count = std::min<std::uint64_t>(h->instance, h->length / 6);
            for (std::uint64_t i = 0; i < count; ++i) {
                std::uint8_t b[6];
                if (!table.readAt(body + 6 * i, b, 6)) break;
                if ((ReadLe16(b) & 0x3FFF) == kPropertyPib) pib = ReadLe32(b + 2);
            }
        }
        pos = body + h->length;
    }
    if (spid && pib) group.pictureOfShape[*spid] = *pib;
}

// Fills group with what can be read; a damaged store entry or drawing is
// left out (recorded in damage), a damaged group stops the reading there.
void readDrawingGroup(ByteSource& table, ByteSource& wd, FcLcb dgg, DrawingGroup& group,
                      BlipCollection& damage) {
    if (dgg.lcb == 0) return;
    if (!table.contains(dgg.fc, dgg.lcb))
        damaged("drawing group points outside the " + table.name() + " stream");
    const std::uint64_t contentEnd = static_cast<std::uint64_t>(dgg.fc) + dgg.lcb;
    auto dggHeader = readRecordHeader(table, dgg.fc);
    if (!dggHeader || dggHeader->type != record::DggContainer)
        damaged("no drawing group where the file says");
    if (dggHeader->length > contentEnd - dgg.fc - 8) damaged("drawing group runs past its space");
    std::uint64_t pos = dgg.fc + 8ull;
    const std::uint64_t dggEnd = pos + dggHeader->length;
    while (dggEnd - pos >= 8) {
        auto h = readRecordHeader(table, pos);
        if (!h || h->length > dggEnd - pos - 8) damaged("drawing group record runs past the group");
        if (h->type == record::BStoreContainer)
            readBlipStore(table, wd, pos + 8, pos + 8 + h->length, group, damage);
        pos += 8 + static_cast<std::uint64_t>(h->length);
    }
    // The drawings follow, each a one-byte label (main text or headers) and a drawing container.
    pos = dggEnd;
    while (contentEnd - pos >= 9) {
        auto h = readRecordHeader(table, pos + 1);
        if (!h || h->type != record::DgContainer || h->length > contentEnd - pos - 9) break;
        readOrLeaveOut(damage, [&] { readShapes(table, pos + 9, pos + 9 + h->length, 0, group); });
        pos += 9 + static_cast<std::uint64_t>(h->length);
    }
}

// Floating shapes anchored in the main text: character position and shape id.
std::vector<std::pair<std::uint32_t, std::uint32_t>> shapeAnchors(ByteSource& table, FcLcb plc) {
    constexpr std::size_t kSpaSize = 26;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> anchors;
    if (plc.lcb == 0) return anchors;
    if (plc.lcb < 4 || (plc.lcb - 4) % (4 + kSpaSize) != 0)
        damaged("shape anchor table has an odd length");
    const auto bytes = readBytes(table, plc.fc, plc.lcb, "shape anchor table");
    const std::size_t count = (plc.lcb - 4) / (4 + kSpaSize);
    const std::uint8_t* spas = bytes.data() + 4 * (count + 1);
    for (std::size_t i = 0; i < count; ++i)
        anchors.emplace_back(ReadLe32(bytes.data() + 4 * i), ReadLe32(spas + kSpaSize * i));
    return anchors;
}

}  // namespace

WordFileInfo readWordFileInfo(ByteSource& wordDocument) {
    std::uint8_t b[12];
    const bool read = wordDocument.readAt(0, b, sizeof b);
    if (read && ReadLe16(b) == kWord6Ident)
        throw ConversionError(Failure::OlderVersion, kWord6Message);
    if (!read || ReadLe16(b) != kWordIdent)
        throw ConversionError(Failure::WrongKind,
                              "not a Word 97-2003 document (no Word file information block)");
    if (ReadLe16(b + 2) < kFirstWord97Fib)
        throw ConversionError(Failure::OlderVersion, kWord6Message);
    const std::uint16_t flags = ReadLe16(b + 10);
    WordFileInfo info;
    info.template_ = (flags & 0x0001) != 0;
    info.encrypted = (flags & 0x0100) != 0;
    info.useTable1 = (flags & 0x0200) != 0;
    return info;
}

FcLcb readFibPair(ByteSource& wd, std::size_t index) {
    std::uint64_t pos = 32;
    const std::uint16_t csw = readU16(wd, pos);
    pos += 2 + 2ull * csw;
    const std::uint16_t cslw = readU16(wd, pos);
    pos += 2 + 4ull * cslw;
    if (index >= readU16(wd, pos)) damaged("file information block too short");
    auto b = readBytes(wd, pos + 2 + 8 * index, 8, "file information block");
    return FcLcb{ReadLe32(b.data()), ReadLe32(b.data() + 4)};
}

std::uint32_t readFibLong(ByteSource& wd, std::size_t index) {
    std::uint64_t pos = 32;
    const std::uint16_t csw = readU16(wd, pos);
    pos += 2 + 2ull * csw;
    if (index >= readU16(wd, pos)) damaged("file information block too short");
    auto b = readBytes(wd, pos + 2 + 4 * index, 4, "file information block");
    return ReadLe32(b.data());
}

void collectWordPictures(const WordStreams& streams, BlipCollection& out, WordPictureSites* sites) {
    auto site = [&](const BlipRef& blip, WordPictureSite::Kind kind, std::uint32_t cp) {
        if (sites) (*sites)[pictureKeyOf(blip)].push_back({kind, cp});
    };
    ByteSource& wd = *streams.wordDocument;
    const WordFileInfo info = readWordFileInfo(wd);
    ByteSource* table = info.useTable1 ? streams.table1 : streams.table0;
    if (!table)
        damaged(std::string("the table stream ") + (info.useTable1 ? "1Table" : "0Table") +
                " is missing");
    const FibPairs pairs = readFibPairs(wd);
    // From here on a damaged part is left out and the pictures of the others
    // are still found. Without the piece table the pictures keep the order
    // in which they are found.
    std::vector<Piece> pieces;
    readOrLeaveOut(out, [&] { pieces = readPieces(*table, pairs.clx); });

    // Every picture with the character position it is shown at; pictures
    // whose position cannot be told go after those whose can, in the order found.
    struct Placed {
        std::uint64_t position;
        BlipRef blip;
    };
    constexpr std::uint64_t kUnplaced = std::uint64_t{1} << 40;
    std::vector<Placed> placed;
    std::vector<TextPicture> runs;
    readOrLeaveOut(out, [&] { runs = runsWithPictureLocation(wd, *table, pairs.plcfBteChpx); });
    std::set<std::uint32_t> locationsSeen;
    for (const TextPicture& run : runs) {
        const auto fc = pictureCharacterIn(wd, pieces, run);
        if (!fc || !locationsSeen.insert(run.location).second) continue;
        if (!streams.data) {
            out.leaveOut("damaged document: an inline picture (picture location " +
                         std::to_string(run.location) + ") but no Data stream");
            continue;
        }
        // The pictures read before a damaged one of the same place are kept.
        std::vector<BlipRef> blips;
        readOrLeaveOut(out, [&] { readInlinePicture(*streams.data, run.location, blips); });
        const std::uint64_t position = characterPosition(pieces, *fc).value_or(kUnplaced);
        for (const BlipRef& b : blips) {
            placed.push_back({position, b});
            if (position == kUnplaced)
                site(b, WordPictureSite::Kind::Used, 0);
            else
                site(b, WordPictureSite::Kind::Text, static_cast<std::uint32_t>(position));
        }
    }
    DrawingGroup group;
    readOrLeaveOut(out, [&] { readDrawingGroup(*table, wd, pairs.dggInfo, group, out); });
    std::vector<std::pair<std::uint32_t, std::uint32_t>> anchors;
    readOrLeaveOut(out, [&] { anchors = shapeAnchors(*table, pairs.plcSpaMom); });
    for (const auto& [cp, spid] : anchors) {
        auto pib = group.pictureOfShape.find(spid);
        if (pib == group.pictureOfShape.end() || pib->second == 0 ||
            pib->second > group.store.size())
            continue;
        StoreEntry& entry = group.store[pib->second - 1];
        if (entry.blip) {
            placed.push_back({cp, *entry.blip});
            site(*entry.blip, WordPictureSite::Kind::MainShape, cp);
        } else if (!entry.whyUnreadable.empty()) {
            // A shape shows the entry after all, so its damage costs a picture.
            out.leaveOut(entry.whyUnreadable);
            entry.whyUnreadable.clear();
        }
        entry.unused = false;
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.position < b.position; });
    for (const Placed& p : placed) out.add(p.blip);
    // Stored pictures that no anchor in the main text shows (headers, for
    // instance); entries that nothing uses are no pictures of the document.
    for (const StoreEntry& entry : group.store)
        if (entry.blip && !entry.unused) out.add(*entry.blip);
    if (!sites) return;
    // The shapes of the headers and footers, for the stories of their pictures.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> headerAnchors;
    readOrLeaveOut(out, [&] { headerAnchors = shapeAnchors(*table, pairs.plcSpaHdr); });
    std::set<std::uint32_t> anchored;
    for (const auto& [cp, spid] : headerAnchors) {
        auto pib = group.pictureOfShape.find(spid);
        if (pib == group.pictureOfShape.end() || pib->second == 0 ||
            pib->second > group.store.size())
            continue;
        const StoreEntry& entry = group.store[pib->second - 1];
        if (entry.blip) site(*entry.blip, WordPictureSite::Kind::HeaderShape, cp);
        anchored.insert(pib->second);
    }
    for (std::size_t i = 0; i < group.store.size(); ++i) {
        const StoreEntry& entry = group.store[i];
        if (entry.blip && !entry.unused && !anchored.count(static_cast<std::uint32_t>(i + 1)))
            site(*entry.blip, WordPictureSite::Kind::Used, 0);
    }
}

}  // namespace b2x
