#pragma once
// An OLE object embedded in a package (word/embeddings/oleObject1.bin and
// the like): a compound file whose streams say what it holds.
//
// A Word, PowerPoint or Excel 97-2003 document (a "WordDocument", "PowerPoint
// Document", "Workbook" or "Book" stream) goes through our converter of its kind, whose package
// the container route reads, as for a document of its own. An Office Open
// XML document embedded by Office 2007 and later (its package whole in a
// "Package" stream) is read by the container route. An OLE package (an
// "\1Ole10Native" stream: a file name and the file) is read as
// HarvestOlePackage says. An Office Open XML package protected by a
// password is a note. Any other object (an equation, a drawing of another
// program) holds no document and is passed over in silence.
//
// What the object holds is read in the job's work folder: the package's
// file is copied out (bounded by what is left of the output limit) and
// every file made is removed afterwards.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ByteSource.h"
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

// Reads an OLE package from its native data: an "\1Ole10Native" stream, or
// the native data of an RTF object of class "Package" with its 4-byte size
// before it, which is the same. A packaged document of a kind the container
// route reads, or a Word, PowerPoint or Excel 97-2003 document, is opened as
// that document: a ZIP package by the container route, a compound file by
// openCompoundFile (given its copy, which the context reads). A packaged
// picture is a picture of the document, written under its own name. Any
// other file is passed over in silence; a package that does not hold
// together loses its pictures.
void HarvestOlePackage(JobContext& context, ByteSource& native,
                       const std::function<void(const std::string& path)>& openCompoundFile);

// Copies size bytes at offset of source to target, bounded by what is left
// of the output limit and counted against it; false (with a note naming
// what) when it could not be, leaving nothing at target.
bool CopyOutOfSource(JobContext& context, ByteSource& source, std::uint64_t offset, std::uint64_t size,
                     const std::string& what, const std::string& target);

}  // namespace glimmer
