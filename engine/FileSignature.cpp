#include "FileSignature.h"

#include <fcntl.h>
#include <unistd.h>

namespace glimmer {

namespace {

bool StartsWith(std::string_view head, std::string_view mark) { return head.substr(0, mark.size()) == mark; }

}  // namespace

FileSignature FileSignatureOf(std::string_view head) {
    using namespace std::string_view_literals;
    if (StartsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return FileSignature::CompoundFile;
    // A local file header, or the end record of an empty archive.
    if (StartsWith(head, "PK\x03\x04"sv) || StartsWith(head, "PK\x05\x06"sv)) return FileSignature::Zip;
    // RAR 1.5 to 4 ends its mark with 0, RAR 5 with 1 and 0.
    if (StartsWith(head, "Rar!\x1A\x07\x00"sv) || StartsWith(head, "Rar!\x1A\x07\x01\x00"sv))
        return FileSignature::Rar;
    if (StartsWith(head, "7z\xBC\xAF\x27\x1C"sv)) return FileSignature::SevenZip;
    // POSIX ("ustar\0") and GNU ("ustar  ") headers both begin so.
    if (head.size() >= kFileSignatureBytes && head.substr(257, 5) == "ustar") return FileSignature::Tar;
    return FileSignature::Unknown;
}

FileSignature ReadFileSignature(int fd) {
    char head[kFileSignatureBytes] = {};
    std::size_t n = 0;
    while (n < sizeof head) {
        const ssize_t got = ::pread(fd, head + n, sizeof head - n, static_cast<off_t>(n));
        if (got <= 0) break;
        n += static_cast<std::size_t>(got);
    }
    return FileSignatureOf(std::string_view(head, n));
}

FileSignature ReadFileSignature(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileSignature::Unknown;
    const FileSignature signature = ReadFileSignature(fd);
    ::close(fd);
    return signature;
}

bool IsPictureArchiveSignature(FileSignature signature) {
    return signature == FileSignature::Rar || signature == FileSignature::SevenZip ||
           signature == FileSignature::Tar;
}

}  // namespace glimmer
