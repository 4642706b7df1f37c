#include "PowerPointPersist.h"

#include <algorithm>

#include "ConversionError.h"

namespace b2x {

namespace {

constexpr std::uint16_t kCurrentUserAtom = 0x0FF6;
constexpr std::uint16_t kUserEditAtom = 0x0FF5;
constexpr std::uint16_t kPersistDirectoryAtom = 0x1772;
// The Current User record's body: its size, the encryption token, then the
// offset of the newest edit.
constexpr std::uint64_t kCurrentEditField = 8;
// The fixed part of an edit record's body.
constexpr std::uint32_t kUserEditSize = 28;

[[noreturn]] void broken(const std::string& why) { throw ConversionError(Failure::Damaged, why); }

}  // namespace

std::string streamPlace(const ByteSource& stream, std::uint64_t offset) {
    return " (" + stream.name() + " at " + std::to_string(offset) + ")";
}

RecordHeader expectRecord(ByteSource& stream, std::uint64_t offset, std::uint64_t limit,
                          std::uint16_t type, const std::string& what) {
    limit = std::min(limit, stream.size());
    auto header = readRecordHeader(stream, offset);
    if (!header || offset > limit || limit - offset < 8 || header->type != type)
        broken(what + " expected" + streamPlace(stream, offset));
    if (header->length > limit - offset - 8)
        broken(what + " runs past its end" + streamPlace(stream, offset));
    return *header;
}

PowerPointEdits readPowerPointEdits(ByteSource& document, ByteSource* currentUser) {
    if (!currentUser) broken("no Current User stream to find the newest edit by");
    const RecordHeader user =
        expectRecord(*currentUser, 0, currentUser->size(), kCurrentUserAtom, "the current user record");
    std::uint8_t b[kUserEditSize];
    if (user.length < kCurrentEditField + 4 || !currentUser->readAt(8 + kCurrentEditField, b, 4))
        broken("the current user record is too short");
    PowerPointEdits edits;
    std::set<std::uint64_t> seen;
    std::set<std::uint64_t> directories;
    std::uint64_t directoryBytes = 0;
    for (std::uint64_t edit = ReadLe32(b);;) {
        // Each edit points at the one before; a chain that comes back to an
        // edit would never end.
        if (!seen.insert(edit).second)
            broken("the edits point at each other in a loop" + streamPlace(document, edit));
        const RecordHeader h = expectRecord(document, edit, document.size(), kUserEditAtom, "an edit record");
        if (h.length < kUserEditSize || !document.readAt(edit + 8, b, sizeof b))
            broken("an edit record too short" + streamPlace(document, edit));
        if (seen.size() == 1) edits.documentId = ReadLe32(b + 16);
        // Each directory is read once however many edits name it, and
        // together they fit in the stream, as they do when none overlaps:
        // so they are read in time linear in the stream's size.
        const std::uint64_t directory = ReadLe32(b + 12);
        if (directories.insert(directory).second) {
            const RecordHeader d = expectRecord(document, directory, document.size(), kPersistDirectoryAtom,
                                                "a persist directory");
            directoryBytes += 8 + std::uint64_t{d.length};
            if (directoryBytes > document.size())
                broken("the persist directories overlap" + streamPlace(document, directory));
            edits.directories.push_back(directory);
        }
        const std::uint32_t before = ReadLe32(b + 8);
        // The oldest edit points at offset 0, where the document container is.
        if (before == 0) break;
        edit = before;
    }
    return edits;
}

std::map<std::uint32_t, std::uint64_t> resolvePersistIds(ByteSource& document,
                                                         const PowerPointEdits& edits,
                                                         const std::set<std::uint32_t>& wanted) {
    std::map<std::uint32_t, std::uint64_t> found;
    std::vector<std::uint8_t> offsets;
    for (const std::uint64_t directory : edits.directories) {
        const RecordHeader h = expectRecord(document, directory, document.size(), kPersistDirectoryAtom,
                                            "a persist directory");
        const std::uint64_t end = directory + 8 + h.length;
        for (std::uint64_t entry = directory + 8; end - entry >= 4;) {
            std::uint8_t e[4];
            if (!document.readAt(entry, e, sizeof e)) broken("cannot read" + streamPlace(document, entry));
            // 20 bits of first persist id, 12 bits of count; the offsets follow.
            const std::uint32_t first = ReadLe32(e) & 0xFFFFF;
            const std::uint32_t count = ReadLe32(e) >> 20;
            if (std::uint64_t{count} * 4 > end - entry - 4)
                broken("a persist directory entry runs past its directory" + streamPlace(document, entry));
            offsets.resize(std::size_t{count} * 4);
            if (!document.readAt(entry + 4, offsets.data(), offsets.size()))
                broken("cannot read" + streamPlace(document, entry));
            // The newest directory comes first, so the first offset found wins.
            for (std::uint32_t k = 0; k < count; ++k)
                if (wanted.count(first + k)) found.emplace(first + k, ReadLe32(offsets.data() + 4 * k));
            entry += 4 + std::uint64_t{count} * 4;
        }
    }
    return found;
}

}  // namespace b2x
