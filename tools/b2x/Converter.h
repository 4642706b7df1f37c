#pragma once
// The common body of doc2x and ppt2x: command line, reading, writing, exit code.
//
// Command line: TOOL DOCUMENT -o OUTPUT, where OUTPUT ends in .docx, .dotx or
// .pptx and so chooses the kind of package. Exit code 0 only when OUTPUT was
// written; otherwise the Failure's number, one line on stderr, and nothing at
// OUTPUT: a file of that name from an earlier run is removed too, so that a
// caller never mistakes it for this document's conversion.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "CompoundFile.h"
#include "OfficeArt.h"
#include "PackageWriter.h"

namespace b2x {

enum class Tool { Doc2x, Ppt2x };

struct CommandLine {
    std::filesystem::path input;
    std::filesystem::path output;
    PackageKind kind = PackageKind::WordDocument;
};

// Parses the arguments after the program name; throws a Usage ConversionError.
CommandLine parseCommandLine(Tool tool, const std::vector<std::string>& args);

// The stored pictures of the document in the compound file, each once, in
// document order. Throws WrongKind, Encrypted or Damaged ConversionErrors.
std::vector<BlipRef> collectPictures(Tool tool, CompoundFile& file);

// Runs the tool; returns the exit code.
int runConverter(Tool tool, const std::vector<std::string>& args, std::ostream& err);

}  // namespace b2x
