/*
 * Supplies bytes from a descriptor or from memory and collects them in a vector; a failing
 * descriptor throws SwfError, so it cannot pass for the end of the data.
 */
#include "ByteStreams.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace glimmer::swf {

std::size_t DescriptorSource::read(void* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        // A signal interrupted the call before any byte arrived, so trying again loses nothing.
        if (errno == EINTR) continue;
        throw SwfError(std::string("cannot read the movie: ") + std::strerror(errno));
    }
}

std::size_t MemorySource::read(void* buffer, std::size_t size) {
    std::size_t n = std::min(size, size_ - position_);
    if (n > 0) std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return n;
}

void MemorySink::write(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
}

}  // namespace glimmer::swf
