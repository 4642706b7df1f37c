#pragma once
// An OLE object embedded in a package (word/embeddings/oleObject1.bin and
// the like): a compound file whose streams say what it holds.
//
// A Word, PowerPoint or Excel 97-2003 document (a "WordDocument", "PowerPoint
// Document", "Workbook" or "Book" stream) goes through our converter of its kind, whose package
// the container route reads, as for a document of its own. An OLE package
// (an "\1Ole10Native" stream: a file name and the file) holding a document
// of a kind the container route reads, or a Word, PowerPoint or Excel
// 97-2003 document, is opened as that file. An Office Open XML package protected by
// a password is a note. Any other object (an equation, a drawing of another
// program) holds no document and is passed over in silence.
//
// What the object holds is read in the job's work folder: the package's
// file is copied out (bounded by what is left of the output limit) and
// every file made is removed afterwards.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "JobContext.h"

namespace glimmer {

// A part that may be an OLE object holding a document: "*.bin" (any letter
// case), or a legacy Word, PowerPoint or Excel suffix.
bool IsOleObjectName(std::string_view fileName);

// A kind our legacy converters read (Word, PowerPoint, Excel 97-2003).
bool IsLegacyOfficeKind(const DocumentKind* kind);

// Reads the compound file at path, the copy of the embedded part being read
// (the context has entered it already). The reading is done by the module
// modules/ole.so (RouteModule.h); when it cannot be loaded, the object's
// pictures are left out with a note.
void HarvestOleObject(JobContext& context, const std::string& path);

// What an OLE package's native data says: the file's name as the package
// gives it (its label, or the file name of its original path), and where the
// file's bytes lie in the stream. Nothing when the header does not hold
// together. Pure over the stream's first bytes, for tests.
struct OlePackageHeader {
    std::string FileName;
    std::uint64_t DataOffset = 0;
    std::uint64_t DataSize = 0;
};
std::optional<OlePackageHeader> ReadOlePackageHeader(std::string_view head, std::uint64_t streamSize);

}  // namespace glimmer
