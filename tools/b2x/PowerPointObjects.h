#pragma once
// The embedded OLE objects of a PowerPoint 97-2003 presentation.
//
// A presentation keeps each embedded object (a document, a workbook, a
// chart, ...) as a whole compound file inside the "PowerPoint Document"
// stream: an ExOleObjStg record whose body is that file, stored as it is or
// deflated behind its 4-byte size. The document's list of external objects
// names each one by persist id, and the persist directory of the newest
// edit says where its record lies.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "CompoundStreams.h"

namespace b2x {

// One embedded object as the presentation's object list names it.
struct PowerPointObject {
    std::uint32_t persistId = 0;
    // Where its ExOleObjStg record lies in the "PowerPoint Document" stream;
    // nullopt when the persist directory does not know the id.
    std::optional<std::uint64_t> offset;
};

// The embedded objects of the presentation, in the order of its object list,
// each persist id once, at most limit of them; empty when it has no object
// list. currentUser is the "Current User" stream (nullptr when missing),
// which points at the newest edit. Throws a Damaged ConversionError when the
// edits, the persist directory or the document container cannot be read and
// a record at the stream's top level is an object storage; with none there
// is nothing to lose, and the result is empty.
std::vector<PowerPointObject> findPowerPointObjects(ByteSource& document, ByteSource* currentUser,
                                                    std::size_t limit);

// The most bytes an object's compound file may have once inflated: the
// least output the engine allows any document, so an object within it is
// never what stops a run.
constexpr std::uint64_t kMaxPowerPointObjectBytes = 1ull << 30;

// Writes the compound file of the object to the file at to, inflated when
// it is stored deflated, a piece at a time (the size the record declares
// is checked, never trusted for an allocation). Throws a Damaged
// ConversionError when the record is missing or broken, does not inflate to
// the size it declares, is larger than kMaxPowerPointObjectBytes or is no
// compound file (to may then hold a partial file); WriteFailed when to
// cannot be written.
void writePowerPointObject(ByteSource& document, const PowerPointObject& object,
                           const std::filesystem::path& to);

}  // namespace b2x
