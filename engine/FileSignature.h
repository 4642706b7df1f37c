#pragma once
// What a file is by its first bytes, for documents whose suffix does not
// tell the truth (a Word 97-2003 file saved as .docx, a package protected by
// a password, which Office keeps inside a compound file).

#include <string>

namespace glimmer {

enum class FileSignature { Unknown, Zip, CompoundFile };

// Looks at the first eight bytes; Unknown when the file cannot be read.
FileSignature ReadFileSignature(const std::string& path);

}  // namespace glimmer
