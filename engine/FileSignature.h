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

// How many first bytes tell a picture's format: most marks sit in the first
// 16, an EMF's at 40, an ISO-BMFF file's brands within its first box, and an
// SVG's root element behind its XML prolog and comments.
inline constexpr std::size_t kPictureSignatureBytes = 512;

// The suffix of the picture format that a file's first bytes show, without
// its dot: "jpg", "png", "gif", "tif", "bmp", "webp", "avif", "heic", "heif",
// "jxl", "jp2", "j2k" (a bare JPEG 2000 codestream), "emf", "wmf", "svg".
// Empty when they show none of these.
std::string_view PictureSuffixOf(std::string_view head);

}  // namespace glimmer
