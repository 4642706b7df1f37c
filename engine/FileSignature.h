#pragma once
// What a file is by its first bytes, for documents whose suffix does not
// tell the truth (a Word 97-2003 file saved as .docx, a package protected by
// a password, which Office keeps inside a compound file, a comic book packed
// as RAR but named .cbz, or as ZIP but named .cbr).

#include <cstddef>
#include <string>
#include <string_view>

namespace glimmer {

enum class FileSignature { Unknown, Zip, CompoundFile, Rar, SevenZip, Tar };

// How many first bytes tell the signature: a tar archive's mark sits at
// offset 257.
inline constexpr std::size_t kFileSignatureBytes = 262;

// What the first bytes of a file (fewer when the file is shorter) say it is.
FileSignature FileSignatureOf(std::string_view head);

// Looks at the first bytes; Unknown when the file cannot be read.
FileSignature ReadFileSignature(const std::string& path);
// The same of a file open as fd, read from its start (its offset is left).
FileSignature ReadFileSignature(int fd);

// True for the archive kinds that libarchive reads for us: RAR, 7z, tar.
bool IsPictureArchiveSignature(FileSignature signature);

}  // namespace glimmer
