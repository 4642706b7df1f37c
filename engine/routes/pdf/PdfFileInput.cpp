/*
 * Serves qpdf's reads with pread through one buffer, which holds blockSize_ bytes of the file from
 * blockStart_. Seeking and unreading move only position_; the buffer stays, so going back a little
 * costs no system call. A read that misses the buffer fetches through readAt, and readEnd_ tells
 * whether the fetches run on in sequence. Reads change this shared state, so one object serves one
 * thread at a time.
 */
#include "PdfFileInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <qpdf/QPDFExc.hh>
#include <stdexcept>
#include <system_error>

namespace glimmer {

PdfFileInput::PdfFileInput(const std::string& path)
    : name_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (!fd_.valid())
        throw std::system_error(errno, std::generic_category(), "cannot open " + path);
}

// pread may return fewer bytes than asked, so it is repeated until size is reached or it returns 0
// at the end of the file. At offset 950 of a 1000-byte file, a request for 100 returns 50.
std::size_t PdfFileInput::readAt(qpdf_offset_t offset, char* to, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd_.get(), to + got, size - got,
                                  static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n < 0) {
            // A signal came before any byte was read; the same request is made again.
            if (errno == EINTR) continue;
            throw QPDFExc(qpdf_e_system, name_, "", offset,
                          "read " + std::to_string(size) + " bytes (" + std::strerror(errno) + ")");
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

qpdf_offset_t PdfFileInput::fileSize() {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0)
        throw QPDFExc(qpdf_e_system, name_, "", position_,
                      std::string("cannot read its size (") + std::strerror(errno) + ")");
    return static_cast<qpdf_offset_t>(st.st_size);
}

void PdfFileInput::seek(qpdf_offset_t offset, int whence) {
    qpdf_offset_t base = 0;
    switch (whence) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            base = position_;
            break;
        case SEEK_END:
            base = fileSize();
            break;
        default:
            throw std::logic_error("PdfFileInput::seek: unknown whence");
    }
    qpdf_offset_t to = 0;
    // The position is assigned only after this test, so a refused seek leaves it as it was. In a
    // 1000-byte file, -1024 from the end gives -24 and throws; a target past the end is accepted,
    // and the next read deals with it.
    if (__builtin_add_overflow(base, offset, &to) || to < 0)
        throw std::runtime_error(name_ + ": a seek to " + std::to_string(offset) +
                                 " lies outside the file");
    position_ = to;
}

std::size_t PdfFileInput::read(char* buffer, std::size_t length) {
    last_offset = position_;
    std::size_t done = 0;
    while (done < length) {
        const qpdf_offset_t at = position_ + static_cast<qpdf_offset_t>(done);
        if (at >= blockStart_ && at < blockStart_ + static_cast<qpdf_offset_t>(blockSize_)) {
            const std::size_t from = static_cast<std::size_t>(at - blockStart_);
            const std::size_t n = std::min(length - done, blockSize_ - from);
            std::memcpy(buffer + done, block_.data() + from, n);
            done += n;
            continue;
        }
        // A read that goes on where the last one from the file ended is a
        // stream being copied: fetch twice as much ahead as last time.
        nextBlock_ = at == readEnd_ ? std::min(2 * nextBlock_, kMaxBlock) : kMinBlock;
        // Reading on in sequence, the blocks go 16, 32, 64, 128, then 256 KB and stay there; a
        // jump elsewhere starts again at 16. readEnd_ begins at -1, which no position equals, so
        // the first fetch is a small one.
        const std::size_t want = length - done;
        if (want >= nextBlock_) {
            // As large as a block: straight into the caller's buffer.
            const std::size_t got = readAt(at, buffer + done, want);
            readEnd_ = at + static_cast<qpdf_offset_t>(got);
            done += got;
            // Either the request is filled or the file ended; the buffer keeps its older block,
            // which still matches blockStart_.
            break;
        }
        if (block_.size() < kMaxBlock) block_.resize(kMaxBlock);
        blockStart_ = at;
        blockSize_ = readAt(at, block_.data(), nextBlock_);
        readEnd_ = at + static_cast<qpdf_offset_t>(blockSize_);
        // Nothing lies at this offset. A short but non-empty block is instead copied out by the
        // next pass, and the fetch after it ends here.
        if (blockSize_ == 0) break;
    }
    position_ += static_cast<qpdf_offset_t>(done);
    // As a stdio file: a read that finds nothing leaves it at the end.
    if (done == 0 && length > 0) {
        // This also brings a position sought past the end back to the file's size. A read of
        // length 0 does not come here and moves nothing.
        position_ = fileSize();
        last_offset = position_;
    }
    return done;
}

// The character is not needed, as the file still holds it; at the start there is nothing to step
// back over.
void PdfFileInput::unreadCh(char) {
    if (position_ > 0) --position_;
}

qpdf_offset_t PdfFileInput::findAndSkipNextEOL() {
    // qpdf's FileInputSource does the same: the offset of the next \r or
    // \n, the position past the run of them (or at the end).
    char chunk[4096];
    for (;;) {
        const qpdf_offset_t start = position_;
        const std::size_t n = read(chunk, sizeof chunk);
        if (n == 0) return position_;
        const char* cr = static_cast<const char*>(std::memchr(chunk, '\r', n));
        const char* lf = static_cast<const char*>(std::memchr(chunk, '\n', n));
        // The nearer of the two counts when both occur, else whichever was found.
        const char* eol = cr && lf ? std::min(cr, lf) : cr ? cr : lf;
        if (!eol) continue;
        const qpdf_offset_t result = start + (eol - chunk);
        // The chunk was read beyond the line end, so the position goes back to just after it. With
        // "ab\r\ncd" at offset 100, the result is 102, the loop passes \n at 103 and the position
        // ends at 104, on the c.
        seek(result + 1, SEEK_SET);
        char ch = 0;
        while (read(&ch, 1) == 1) {
            if (ch != '\r' && ch != '\n') {
                unreadCh(ch);
                break;
            }
        }
        return result;
    }
}

}  // namespace glimmer
