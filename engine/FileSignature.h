#pragma once
// What a file is by its first bytes, for documents whose suffix does not
// tell the truth (a Word 97-2003 file saved as .docx, a package protected by
// a password, which Office keeps inside a compound file, a comic book packed
// as RAR but named .cbz, or as ZIP but named .cbr).

#include <string>

namespace glimmer {

enum class FileSignature { Unknown, Zip, CompoundFile, Rar, SevenZip, Tar };

// Looks at the first bytes (a tar archive's mark sits at offset 257);
// Unknown when the file cannot be read.
FileSignature ReadFileSignature(const std::string& path);

// True for the archive kinds that libarchive reads for us: RAR, 7z, tar.
bool IsPictureArchiveSignature(FileSignature signature);

}  // namespace glimmer
