#include "FileSignature.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace glimmer {

namespace {

bool StartsWith(const unsigned char* head, ssize_t size, const char* mark, std::size_t length) {
    return size >= static_cast<ssize_t>(length) && std::memcmp(head, mark, length) == 0;
}

}  // namespace

FileSignature ReadFileSignature(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileSignature::Unknown;
    // Enough for the ustar mark of a tar header (offset 257, five bytes).
    unsigned char head[262] = {};
    ssize_t n = 0;
    while (n < static_cast<ssize_t>(sizeof head)) {
        const ssize_t got = ::read(fd, head + n, sizeof head - static_cast<std::size_t>(n));
        if (got <= 0) break;
        n += got;
    }
    ::close(fd);
    if (StartsWith(head, n, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return FileSignature::CompoundFile;
    // A local file header, or the end record of an empty archive.
    if (n >= 4 && head[0] == 'P' && head[1] == 'K' &&
        ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6)))
        return FileSignature::Zip;
    // RAR 1.5 to 4 ends its mark with 0, RAR 5 with 1 and 0.
    if (StartsWith(head, n, "Rar!\x1A\x07\x00", 7) || StartsWith(head, n, "Rar!\x1A\x07\x01\x00", 8))
        return FileSignature::Rar;
    if (StartsWith(head, n, "7z\xBC\xAF\x27\x1C", 6)) return FileSignature::SevenZip;
    // POSIX ("ustar\0") and GNU ("ustar  ") headers both begin so.
    if (n >= 262 && std::memcmp(head + 257, "ustar", 5) == 0) return FileSignature::Tar;
    return FileSignature::Unknown;
}

bool IsPictureArchiveSignature(FileSignature signature) {
    return signature == FileSignature::Rar || signature == FileSignature::SevenZip ||
           signature == FileSignature::Tar;
}

}  // namespace glimmer
