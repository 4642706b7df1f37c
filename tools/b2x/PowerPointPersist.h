#pragma once
// Where a PowerPoint 97-2003 presentation keeps its persist objects (the
// document container, its slides, masters, notes pages and embedded
// objects) in its "PowerPoint Document" stream.
//
// The "Current User" stream points at the newest edit; each edit points at
// the one before it and at a persist directory (persist id -> stream
// offset). An incrementally saved presentation appends an edit per save, so
// the newest edit that names an id says where the object is; older copies
// stay behind in the stream as garbage.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CompoundStreams.h"
#include "OfficeArt.h"

namespace b2x {

// What the chain of edits says: the document container's persist id (from
// the newest edit) and the persist directories' offsets, newest first, each
// once however many edits name it.
struct PowerPointEdits {
    std::uint32_t documentId = 0;
    std::vector<std::uint64_t> directories;
};

// Throws a Damaged ConversionError when currentUser is missing or an edit or
// a directory cannot be read, the edits point at each other in a loop, or
// the directories together are larger than the stream (they overlap), so
// that reading them takes time linear in the stream's size.
PowerPointEdits readPowerPointEdits(ByteSource& document, ByteSource* currentUser);

// The stream offsets of the wanted persist ids. Ids no directory names are
// missing from the result. Throws a Damaged ConversionError when a
// directory cannot be read.
std::map<std::uint32_t, std::uint64_t> resolvePersistIds(ByteSource& document,
                                                         const PowerPointEdits& edits,
                                                         const std::set<std::uint32_t>& wanted);

// The header of the record at offset, which must be of that type and end at
// or before limit (and the stream's end); otherwise a Damaged
// ConversionError naming what was expected and where.
RecordHeader expectRecord(ByteSource& stream, std::uint64_t offset, std::uint64_t limit,
                          std::uint16_t type, const std::string& what);

// " (STREAM at OFFSET)", for messages.
std::string streamPlace(const ByteSource& stream, std::uint64_t offset);

}  // namespace b2x
