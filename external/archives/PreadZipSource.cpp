#include "PreadZipSource.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "ThreadScratch.h"

namespace glimmer {

namespace {

// Inflation asks for a few KB at a time; one pread of this size serves many.
constexpr std::size_t kReadAhead = 256 * 1024;
// A stream's first read-ahead, doubled at each refill up to kReadAhead: the
// reads that open an entry (its local header, its name) follow on from each
// other too, and a full read-ahead there is copied a second time when the
// entry's data is then asked for in large reads.
constexpr std::size_t kFirstReadAhead = 16 * 1024;
// Below this size a document is read in one or two of our own reads.
constexpr std::uint64_t kSequentialAdviceFrom = 2 * kReadAhead;

struct PreadSource;
thread_local const PreadSource* aheadOwner = nullptr;

struct PreadSource {
    int fd = -1;
    std::uint64_t size = 0;
    std::time_t mtime = 0;
    std::uint64_t offset = 0;                // where the next read starts
    std::uint64_t lastEnd = UINT64_MAX;      // where the previous read ended
    // The read-ahead lives in the thread's scratch buffer, which another
    // archive open on the same thread (a document inside a document) may
    // have taken since: what it holds is ours only while aheadOwner is us.
    std::uint64_t aheadStart = 0;
    std::size_t aheadLength = 0;
    std::size_t aheadSize = kReadAhead;  // the next refill's

    // A document that two read-aheads hold is read in those two, whole.
    std::size_t firstReadAhead() const { return size <= kSequentialAdviceFrom ? kReadAhead : kFirstReadAhead; }
    zip_error_t error;

    ~PreadSource() {
        if (aheadOwner == this) aheadOwner = nullptr;
        if (fd >= 0) ::close(fd);
        zip_error_fini(&error);
    }

    // Up to len bytes at `at`; 0 at the end of the file, -1 with errno set.
    ssize_t readAt(char* out, std::size_t len, std::uint64_t at) {
        for (;;) {
            ssize_t n = ::pread(fd, out, len, static_cast<off_t>(at));
            if (n >= 0 || errno != EINTR) return n;
        }
    }

    zip_int64_t read(char* out, std::uint64_t wanted) {
        if (offset >= size) return 0;
        const std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, size - offset));
        // Reads that follow on from the last one are a stream (an entry
        // being inflated): those get the read-ahead. A read elsewhere (a
        // header, the directory) reads just what it asks for.
        const bool sequential = offset == lastEnd;
        if (!sequential) aheadSize = firstReadAhead();
        if (aheadOwner != this) aheadLength = 0;
        char* const ahead = ThreadScratch(ScratchSlot::ArchiveReadAhead, kReadAhead);
        std::size_t done = 0;
        while (done < len) {
            if (offset >= aheadStart && offset < aheadStart + aheadLength) {
                const std::size_t from = static_cast<std::size_t>(offset - aheadStart);
                const std::size_t n = std::min(len - done, aheadLength - from);
                std::memcpy(out + done, ahead + from, n);
                done += n;
                offset += n;
                continue;
            }
            const std::size_t left = len - done;
            ssize_t n;
            if (left >= aheadSize || !sequential) {
                n = readAt(out + done, left, offset);
                if (n > 0) {
                    done += static_cast<std::size_t>(n);
                    offset += static_cast<std::uint64_t>(n);
                }
            } else {
                n = readAt(ahead, aheadSize, offset);
                aheadSize = std::min(2 * aheadSize, kReadAhead);
                aheadOwner = this;
                aheadStart = offset;
                aheadLength = n > 0 ? static_cast<std::size_t>(n) : 0;
            }
            if (n < 0) {
                zip_error_set(&error, ZIP_ER_READ, errno);
                return -1;
            }
            if (n == 0) break;  // the file shrank under us
        }
        lastEnd = offset;
        return static_cast<zip_int64_t>(done);
    }
};

zip_int64_t Callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* self = static_cast<PreadSource*>(userdata);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            self->offset = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return self->read(static_cast<char*>(data), len);
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t to =
                zip_source_seek_compute_offset(self->offset, self->size, data, len, &self->error);
            if (to < 0) return -1;
            self->offset = static_cast<std::uint64_t>(to);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(self->offset);
        case ZIP_SOURCE_STAT: {
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &self->error);
            if (!st) return -1;
            zip_stat_init(st);
            st->size = self->size;
            st->mtime = self->mtime;
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->error, data, len);
        case ZIP_SOURCE_FREE:
            delete self;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_SEEKABLE;
        default:
            zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

}  // namespace

zip_source_t* OpenPreadZipSource(const std::filesystem::path& path, std::uint64_t length) {
    auto state = std::make_unique<PreadSource>();
    zip_error_init(&state->error);
    auto fail = [&](int err) -> zip_source_t* {
        state.reset();  // closes the file
        errno = err;
        return nullptr;
    };
    state->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (state->fd < 0) return fail(errno);
    struct stat st {};
    if (::fstat(state->fd, &st) != 0) return fail(errno);
    if (!S_ISREG(st.st_mode)) return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    state->size = std::min(static_cast<std::uint64_t>(st.st_size), length);
    state->mtime = st.st_mtime;
    // Entries are copied front to back: let the kernel read ahead further.
    // A document that one read-ahead buffer holds gains nothing by it (one
    // call saved per document of a batch of small ones).
    if (state->size > kSequentialAdviceFrom) ::posix_fadvise(state->fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    zip_source_t* source = zip_source_function_create(Callback, state.get(), nullptr);
    if (!source) return fail(ENOMEM);
    state.release();
    return source;
}

std::optional<std::uint64_t> ZipEndBeforeTrailingBytes(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    // The end record is 22 bytes and a comment of at most 65535; what
    // follows it is looked for within as much again.
    constexpr std::uint64_t kRecord = 22;
    constexpr std::uint64_t kLook = 2 * (kRecord + 65535);
    const std::uint64_t from = size > kLook ? size - kLook : 0;
    std::string tail(static_cast<std::size_t>(size - from), '\0');
    std::size_t got = 0;
    while (got < tail.size()) {
        const ssize_t n = ::pread(fd, tail.data() + got, tail.size() - got, static_cast<off_t>(from + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    tail.resize(got);
    for (std::size_t at = tail.size() >= kRecord ? tail.size() - kRecord + 1 : 0; at-- > 0;) {
        if (tail.compare(at, 4, "PK\x05\x06") != 0) continue;
        const std::uint64_t comment = static_cast<unsigned char>(tail[at + 20]) |
                                      (static_cast<std::uint64_t>(static_cast<unsigned char>(tail[at + 21])) << 8);
        // Its directory ends where the record begins (a ZIP64 archive's
        // locator records come between: its fields are then all ones): a
        // mark among the bytes after is no record.
        auto le32 = [&](std::size_t i) {
            std::uint32_t v = 0;
            for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(tail[i + static_cast<std::size_t>(k)]);
            return v;
        };
        const std::uint32_t directorySize = le32(at + 12), directoryOffset = le32(at + 16);
        const bool zip64 = directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF;
        if (!zip64 && static_cast<std::uint64_t>(directoryOffset) + directorySize != from + at) continue;
        const std::uint64_t end = from + at + kRecord + comment;
        if (end < size) return end;
    }
    return std::nullopt;
}

}  // namespace glimmer
