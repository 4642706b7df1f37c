#pragma once
// The common body of doc2x, ppt2x and xls2x: command line, reading, writing, exit code.
//
// Command line: TOOL DOCUMENT -o OUTPUT, where OUTPUT ends in .docx, .dotx,
// .pptx or .xlsx and so chooses the kind of package. Exit status as all our tools give
// it (ToolExitCodes.h):
//   0 OUTPUT written with every stored picture;
//   1 damaged input. A picture that cannot be read (its data points outside
//     its stream, a metafile that cannot be inflated, ...) or a damaged
//     structure is left out with a warning line, and OUTPUT is written with
//     the pictures that could be read; when none could, or the file is no
//     compound file or not a Word/PowerPoint/Excel 97-2003 document, nothing is;
//   2 wrong command line; 3 encrypted (also an Office Open XML package in a
//     compound file, "EncryptedPackage"); 4 OUTPUT could not be written.
// Every message is one line on stderr: "TOOL: DOCUMENT: ...". Whenever OUTPUT
// is not written, nothing is left there: a file of that name from an earlier
// run is removed too, so that a caller never mistakes it for this document's
// conversion.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CompoundStreams.h"
#include "EmbeddedObjects.h"
#include "OfficeArt.h"
#include "PackageWriter.h"

namespace b2x {

enum class Tool { Doc2x, Ppt2x, Xls2x };

struct CommandLine {
    std::filesystem::path input;
    std::filesystem::path output;
    PackageKind kind = PackageKind::WordDocument;
};

// Parses the arguments after the program name; throws a Usage ConversionError.
CommandLine parseCommandLine(Tool tool, const std::vector<std::string>& args);

// The compound file the tool reads the document from: for a presentation
// saved for PowerPoint 95 and 97 together, the 97-2003 copy of it that
// PowerPoint keeps in a storage of that name (the top-level streams are
// then the PowerPoint 95 form, which holds no 97-2003 record); else the file
// itself. A password-protected package is refused first (Encrypted).
CompoundFile& documentStorage(Tool tool, CompoundFile& file, std::unique_ptr<CompoundFile>& held);

// The stored pictures of the document in the compound file, each once, in
// document order, with the damage survived on the way. Throws WrongKind,
// Encrypted, or Damaged when nothing can be looked for.
BlipCollection collectPictures(Tool tool, CompoundFile& file);

// The embedded objects of the document in the compound file (after
// collectPictures has accepted it), in document order, at most one more
// than kMaxEmbeddedObjects; each is written only when asked to. Damage that
// keeps them from being found is a line in leftOut.
std::vector<EmbeddedObject> collectEmbeddedObjects(Tool tool, CompoundFile& file,
                                                   std::vector<std::string>& leftOut);

// Where the document shows the pictures (those collectPictures found, less
// any left out), when the tool can tell it truthfully in a package of that
// kind: ppt2x's slides in a presentation, doc2x's stories in a Word
// document or template; nothing otherwise.
std::optional<PicturePlaces> picturePlaces(Tool tool, PackageKind kind, CompoundFile& file,
                                           const std::vector<BlipRef>& pictures);

// Runs the tool; returns the exit code.
int runConverter(Tool tool, const std::vector<std::string>& args, std::ostream& err);

}  // namespace b2x
