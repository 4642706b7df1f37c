/*
 * Finds the pictures of a BIFF8 workbook in two steps. The first walks the workbook's records and
 * gathers the bodies that make up the drawing group as ranges of one SegmentedSource, copying
 * nothing. The second walks the OfficeArt records in that source and adds the pictures of its blip
 * store to a BlipCollection. The collected pictures point into the segmented source, which in turn
 * reads from the workbook stream, so both must outlive them.
 */
#include "ExcelPictures.h"

#include <algorithm>

#include "ConversionError.h"

namespace b2x {

namespace {

namespace biff {
constexpr std::uint16_t Bof = 0x0809;
constexpr std::uint16_t Eof = 0x000A;
constexpr std::uint16_t FilePass = 0x002F;
constexpr std::uint16_t Continue = 0x003C;
constexpr std::uint16_t MsoDrawingGroup = 0x00EB;
constexpr std::uint16_t Biff8 = 0x0600;
}  // namespace biff

}  // namespace

void SegmentedSource::append(std::uint64_t offset, std::uint64_t length) {
    // Skipping empty ranges keeps the segment starts strictly increasing, so one segment alone
    // holds a given offset.
    if (length == 0) return;
    segments_.push_back({size_, offset, length});
    size_ += length;
}

bool SegmentedSource::readAt(std::uint64_t offset, void* out, std::size_t n) {
    if (!contains(offset, n)) return false;
    auto* to = static_cast<std::uint8_t*>(out);
    // The segment holding offset: the last one starting at or before it.
    auto it = std::upper_bound(segments_.begin(), segments_.end(), offset,
                               [](std::uint64_t at, const Segment& s) { return at < s.start; });
    // With segments of 100 and 50 bytes, 20 bytes read at 90 take 10 from the first and 10 from
    // the start of the second. When n is 0 the body is not entered, so the index may be
    // meaningless.
    for (std::size_t i = static_cast<std::size_t>(it - segments_.begin()) - 1; n > 0; ++i) {
        const Segment& segment = segments_[i];
        const std::uint64_t within = offset - segment.start;
        const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, segment.length - within));
        if (!base_.readAt(segment.baseOffset + within, to, k)) return false;
        to += k;
        offset += k;
        n -= k;
    }
    return true;
}

std::unique_ptr<SegmentedSource> workbookDrawingGroup(ByteSource& workbook, BlipCollection& damage) {
    auto group = std::make_unique<SegmentedSource>(workbook, "drawing group of " + workbook.name());
    std::uint8_t header[4];
    std::uint64_t pos = 0;
    bool first = true;
    bool inGroup = false;  // the last record belonged to the drawing group
    while (workbook.readAt(pos, header, sizeof header)) {
        const std::uint16_t type = ReadLe16(header);
        const std::uint16_t length = ReadLe16(header + 2);
        const std::uint64_t body = pos + 4;
        // The first two body bytes of the opening record give the version, which must be known
        // before later records are read as BIFF8.
        if (first) {
            std::uint8_t version[2];
            if (type != biff::Bof || length < 2 || !workbook.readAt(body, version, 2))
                damaged("the " + workbook.name() + " stream does not begin a workbook");
            if (ReadLe16(version) != biff::Biff8)
                throw ConversionError(Failure::OlderVersion,
                                      "an Excel 5.0/95 or older workbook; only Excel 97-2003 workbooks are read");
            first = false;
        }
        // Ranges gathered before a cut-off record stay in the group, so its earlier pictures can
        // still be found.
        if (!workbook.contains(body, length)) {
            damage.leaveOut("a record of the " + workbook.name() + " stream runs past its end");
            break;
        }
        if (type == biff::FilePass)
            throw ConversionError(Failure::Encrypted, "the document is encrypted (password protected)");
        if (type == biff::Eof) break;
        // A Continue record carries on whichever record precedes it, so it counts only directly
        // behind a drawing group record or another Continue taken into the group.
        if (type == biff::MsoDrawingGroup || (type == biff::Continue && inGroup)) {
            group->append(body, length);
            inGroup = true;
        } else {
            inGroup = false;
        }
        pos = body + length;
    }
    if (first) damaged("the " + workbook.name() + " stream is empty");
    return group;
}

void collectDrawingGroupPictures(ByteSource& group, BlipCollection& out) {
    if (group.size() == 0) return;
    auto dgg = readRecordHeader(group, 0);
    if (!dgg || dgg->type != record::DggContainer) {
        out.leaveOut("the drawing group holds no drawing group container");
        return;
    }
    // A container length beyond the data is cut down to what is there. The header was read, so
    // dggEnd is at least 8 and dggEnd - pos cannot wrap.
    const std::uint64_t dggEnd = std::min<std::uint64_t>(group.size(), 8ull + dgg->length);
    std::uint64_t pos = 8;
    while (dggEnd - pos >= 8) {
        auto h = readRecordHeader(group, pos);
        if (!h || h->length > dggEnd - pos - 8) {
            out.leaveOut("a drawing group record runs past the group");
            return;
        }
        if (h->type == record::BStoreContainer) {
            const std::uint64_t end = pos + 8 + h->length;
            for (std::uint64_t at = pos + 8; end - at >= 8;) {
                auto r = readRecordHeader(group, at);
                if (!r || r->length > end - at - 8) {
                    out.leaveOut("a blip store record runs past the store");
                    break;
                }
                // The record's length was checked above, so the walk can step to the next entry
                // even when this one turns out damaged.
                readOrLeaveOut(out, [&] {
                    if (r->type == record::Fbse) {
                        Fbse f = readFbse(group, at, end);
                        if (f.embedded && f.cRef != 0) out.add(*f.embedded);
                    } else if (isBlipType(r->type)) {
                        // A BLIP record lying directly in the store, without an entry around it,
                        // has no reference count and is taken as used.
                        out.add(readBlip(group, at, end));
                    }
                });
                at += 8 + static_cast<std::uint64_t>(r->length);
            }
        }
        pos += 8 + static_cast<std::uint64_t>(h->length);
    }
}

}  // namespace b2x
