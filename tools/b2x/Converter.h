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
#include <ostream>
#include <string>
#include <vector>

#include "CompoundFile.h"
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

// The stored pictures of the document in the compound file, each once, in
// document order, with the damage survived on the way. Throws WrongKind,
// Encrypted, or Damaged when nothing can be looked for.
BlipCollection collectPictures(Tool tool, CompoundFile& file);

// Runs the tool; returns the exit code.
int runConverter(Tool tool, const std::vector<std::string>& args, std::ostream& err);

}  // namespace b2x
