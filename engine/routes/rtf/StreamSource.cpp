/*
 * Supplies bytes from memory or from a file. Each Read moves on from where the last one stopped
 * and may return fewer bytes than asked for.
 */
#include "StreamSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace glimmer {

std::size_t MemoryStreamSource::Read(std::span<std::uint8_t> out) {
    // At the end the remainder is 0, which is also what tells the caller to stop.
    const std::size_t n = std::min(out.size(), bytes_.size() - position_);
    if (n > 0) std::memcpy(out.data(), bytes_.data() + position_, n);
    position_ += n;
    return n;
}

FileStreamSource::FileStreamSource(const std::filesystem::path& path) : path_(path) {
    fd_.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd_.valid()) throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
}

std::size_t FileStreamSource::Read(std::span<std::uint8_t> out) {
    for (;;) {
        const ssize_t n = ::read(fd_.get(), out.data(), out.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        // A signal can interrupt read before any byte arrives; that is no failure, so the loop
        // tries again.
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "cannot read " + path_.string());
    }
}

}  // namespace glimmer
