#include "AtomicFile.h"

#include "EmergencyCleanup.h"

#include "FileDescriptor.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace glimmer {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwErrno(int err, const std::string& what) {
    throw std::system_error(err, std::generic_category(), what);
}

}  // namespace

AtomicFile::AtomicFile(FileTarget target)
    : finalPath_(std::move(target.path)), folderFd_(target.folderFd), placer_(std::move(target.placer)) {
    fs::path folder = finalPath_.parent_path();
    if (folder.empty()) folder = ".";
    // A leading dot keeps the half-written file out of folder listings and
    // out of the picture suffix tests. The name is this process's and a
    // counter's, created exclusively with the usual permissions (0666 less
    // the umask): mkstemps would create 0600 and need the umask read back,
    // which takes umask(0) and is a race between threads.
    static std::atomic<std::uint64_t> counter{0};
    static const pid_t pid = ::getpid();
    const std::string stem = ".glimmerdoc-" + std::to_string(pid) + "-";
    for (int attempt = 0;; ++attempt) {
        std::string name = stem + std::to_string(counter.fetch_add(1)) + ".part";
        std::string candidate = (folder / name).string();
        // Relative to a folder held open, a link on the folder's path is not
        // followed; the temporary name itself is never a link (O_EXCL).
        fd_ = folderFd_ >= 0 ? ::openat(folderFd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666)
                             : ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            tempPath_ = std::move(candidate);
            tempName_ = std::move(name);
            break;
        }
        // A name left by an earlier process of the same id is stepped over.
        if (errno != EEXIST || attempt == 1000) throwErrno(errno, "cannot create a file in " + folder.string());
    }
    emergency::AddTemporaryFile(tempPath_.string());
}

void AtomicFile::unlinkTemporary() {
    if (folderFd_ >= 0)
        ::unlinkat(folderFd_, tempName_.c_str(), 0);
    else
        ::unlink(tempPath_.c_str());
}

void AtomicFile::placeOrThrow() {
    try {
        finalPath_ = placer_->Place(folderFd_ >= 0 ? folderFd_ : AT_FDCWD,
                                    folderFd_ >= 0 ? tempName_ : tempPath_.string());
    } catch (...) {
        unlinkTemporary();
        throw;
    }
}

AtomicFile::~AtomicFile() {
    if (!done_) discard();
    if (block_.capacity() > 0) AsideSha256::Recycle(std::move(block_));
}

namespace {

// From the first block this large on, a helper thread takes the digest on,
// so that its time hides behind the reading and writing of this thread.
constexpr std::size_t kAsideBytes = 64 * 1024;

}  // namespace

void AtomicFile::appendBytes(const char* p, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno(errno, "cannot write " + finalPath_.string());
        }
        if (n == 0) throwErrno(ENOSPC, "cannot write " + finalPath_.string());
        p += n;
        size -= static_cast<std::size_t>(n);
        written_ += static_cast<std::uint64_t>(n);
    }
}

// Taken in order, as the bytes go: the file is not read again.
bool AtomicFile::inOrder(std::size_t size) {
    if (outOfOrder_ || hashed_ != written_) {
        outOfOrder_ = true;
        return false;
    }
    if (!aside_ && size >= kAsideBytes) aside_.emplace(std::move(digest_));
    hashed_ += size;
    return true;
}

void AtomicFile::write(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    if (inOrder(size)) {
        if (aside_)
            aside_->update(p, size);
        else
            digest_.update(p, size);
    }
    appendBytes(p, size);
}

char* AtomicFile::buffer(std::size_t size) {
    if (block_.capacity() >= size)
        block_.resize(size);
    else
        block_ = AsideSha256::Block(size);
    return block_.data();
}

void AtomicFile::writeBuffer(std::size_t size) {
    if (size > block_.size()) throw std::logic_error("writeBuffer() past its buffer");
    const bool hash = inOrder(size);
    if (hash && !aside_) digest_.update(block_.data(), size);
    appendBytes(block_.data(), size);
    if (hash && aside_) {
        block_.resize(size);
        aside_->update(std::move(block_));
        block_ = std::vector<char>();
    }
}

void AtomicFile::writeAt(std::uint64_t offset, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    if (size > 0) outOfOrder_ = true;
    while (size > 0) {
        ssize_t n = ::pwrite(fd_, p, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno(errno, "cannot write " + finalPath_.string());
        }
        if (n == 0) throwErrno(ENOSPC, "cannot write " + finalPath_.string());
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
}

const std::string& AtomicFile::sha256() const {
    static const std::string kNone;
    return sha256_ ? sha256_->get() : kNone;
}

const std::string& FilePlacer::Sha256() const {
    static const std::string kNone;
    return sha256_ ? sha256_->get() : kNone;
}

void AtomicFile::markDone() {
    if (!done_ && !tempPath_.empty()) emergency::RemoveTemporaryFile(tempPath_.string());
    done_ = true;
}

void AtomicFile::closeOrThrow() {
    int fd = fd_;
    fd_ = -1;
    try {
        // A library that wrote to the descriptor itself leaves the file
        // longer than the bytes seen.
        struct stat st {};
        if (::fstat(fd, &st) != 0) throwErrno(errno, "cannot write " + finalPath_.string());
        if (outOfOrder_ || static_cast<std::uint64_t>(st.st_size) != hashed_) {
            aside_.reset();
            sha256_ = std::make_shared<PendingSha256>(Sha256OfDescriptor(fd));
        } else if (aside_) {
            sha256_ = aside_->finish();
            aside_.reset();
        } else {
            sha256_ = std::make_shared<PendingSha256>(digest_.hexDigest());
        }
    } catch (...) {
        ::close(fd);
        unlinkTemporary();
        markDone();
        throw;
    }
    if (placer_) {
        placer_->SetSha256(sha256_);
        try {
            placer_->Seal(fd);
        } catch (...) {
            ::close(fd);
            unlinkTemporary();
            markDone();
            throw;
        }
    }
    // close() is where some file systems (NFS, quotas) report a failed write.
    if (::close(fd) != 0) {
        int err = errno;
        unlinkTemporary();
        markDone();
        throwErrno(err, "cannot write " + finalPath_.string());
    }
}

bool AtomicFile::closeAndPlace() {
    closeOrThrow();
    markDone();
    if (!placer_) return false;
    placeOrThrow();
    return true;
}

void AtomicFile::commit() {
    if (closeAndPlace()) return;
    // ext4 flushes the data of a file renamed over another one (its guard
    // for editors that replace files that way), which makes a second run
    // into the same folder several times slower. The file replaced here is a
    // picture of an earlier run: removing it first and renaming into the
    // free name costs no flush, and the name still never shows half a picture.
    // The free name, the usual case, costs one call.
    try {
        if (RenameNoReplace(tempPath_, finalPath_)) return;
        struct stat existing {};
        if (::lstat(finalPath_.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode) &&
            ::unlink(finalPath_.c_str()) == 0 && RenameNoReplace(tempPath_, finalPath_))
            return;
    } catch (const std::system_error&) {
        // Fall through to the plain rename, which says why.
    }
    if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
        int err = errno;
        ::unlink(tempPath_.c_str());
        throwErrno(err, "cannot create " + finalPath_.string());
    }
}

bool AtomicFile::commitIfAbsent() {
    if (closeAndPlace()) return true;
    try {
        if (RenameNoReplace(tempPath_, finalPath_)) return true;
    } catch (...) {
        ::unlink(tempPath_.c_str());
        throw;
    }
    ::unlink(tempPath_.c_str());
    return false;
}

void AtomicFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) unlinkTemporary();
    markDone();
}

int RenameNoReplaceAt(int fromFd, const char* from, int toFd, const char* to) {
    if (::renameat2(fromFd, from, toFd, to, RENAME_NOREPLACE) == 0) return 0;
    const int err = errno;
    if (err != EINVAL && err != ENOSYS) return err;
    // File systems without RENAME_NOREPLACE: link() refuses an existing target too.
    if (::linkat(fromFd, from, toFd, to, 0) != 0) return errno;
    ::unlinkat(fromFd, from, 0);
    return 0;
}

bool RenameNoReplace(const fs::path& source, const fs::path& target) {
    const int err = RenameNoReplaceAt(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str());
    if (err == 0) return true;
    if (err == EEXIST) return false;
    throwErrno(err, "cannot move to " + target.string());
}

namespace {

// Another file system: copy through a temporary name in the target folder,
// then drop the source. Returns false when replace is off and the target exists.
bool CopyThenRemove(const fs::path& source, const FileTarget& target, bool replace, fs::path* placed = nullptr) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) throwErrno(errno, "cannot read " + source.string());
    FileDescriptor closer(in);
    AtomicFile out(target);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno(errno, "cannot read " + source.string());
        }
        if (n == 0) break;
        out.write(buffer.data(), static_cast<std::size_t>(n));
    }
    if (replace) {
        out.commit();
    } else if (!out.commitIfAbsent()) {
        return false;
    }
    if (placed) *placed = out.finalPath();
    ::unlink(source.c_str());
    return true;
}

}  // namespace

bool MoveFileNoReplace(const fs::path& source, const fs::path& target) {
    try {
        return RenameNoReplace(source, target);
    } catch (const std::system_error& e) {
        if (e.code().value() != EXDEV) throw;
    }
    return CopyThenRemove(source, target, false);
}

fs::path MoveFileTo(const fs::path& source, const FileTarget& target) {
    if (!target.placer) {
        MoveFileReplacing(source, target.path);
        return target.path;
    }
    {
        FileDescriptor file(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (!file.valid()) throwErrno(errno, "cannot read " + source.string());
        target.placer->Seal(file.get());
    }
    try {
        return target.placer->Place(AT_FDCWD, source.string());
    } catch (const std::system_error& e) {
        if (e.code().value() != EXDEV) throw;
    }
    fs::path placed;
    CopyThenRemove(source, target, true, &placed);
    return placed;
}

void MoveFileReplacing(const fs::path& source, const fs::path& target) {
    if (::rename(source.c_str(), target.c_str()) == 0) return;
    if (errno != EXDEV) throwErrno(errno, "cannot move to " + target.string());
    CopyThenRemove(source, target, true);
}

}  // namespace glimmer
