#include "FileSignature.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace glimmer {

FileSignature ReadFileSignature(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileSignature::Unknown;
    unsigned char head[8] = {};
    ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    static const unsigned char kCompound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (n == 8 && std::memcmp(head, kCompound, 8) == 0) return FileSignature::CompoundFile;
    // A local file header, or the end record of an empty archive.
    if (n >= 4 && head[0] == 'P' && head[1] == 'K' &&
        ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6)))
        return FileSignature::Zip;
    return FileSignature::Unknown;
}

}  // namespace glimmer
