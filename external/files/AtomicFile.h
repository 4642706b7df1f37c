#pragma once
// Writing a file so that its final name only ever shows complete content.
//
// The bytes go to a hidden temporary file in the same folder as the final
// path; commit() renames it into place. Until then, and whenever the writer
// is destroyed without a commit, the final name is untouched and the
// temporary file is removed. This is how every picture, package and
// converted document of Glimmerdoc is written.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Sha256.h"

namespace glimmer {

// Puts a complete file in place for its writer, where a plain rename onto the
// final path is not the rule (pictures: the run decides which names may be
// replaced). Used by one writer at a time.
class FilePlacer {
public:
    virtual ~FilePlacer() = default;
    // The complete file, still open for writing: a last chance to give it
    // attributes before it shows under its final name.
    virtual void Seal(int fd) { (void)fd; }
    // Moves the complete file `name` of the folder `folderFd` (AT_FDCWD with
    // a full path) to its final place, and returns that place's path.
    // Throws std::system_error when it cannot; the file then stays where it is.
    virtual std::filesystem::path Place(int folderFd, const std::string& name) = 0;

    // The SHA-256 of the complete file (64 lowercase hex digits), told by
    // the writer before Seal; "" when no writer told it. Waits while it is
    // still being computed.
    const std::string& Sha256() const;
    void SetSha256(std::string hex) { sha256_ = std::make_shared<PendingSha256>(std::move(hex)); }
    void SetSha256(std::shared_ptr<PendingSha256> pending) { sha256_ = std::move(pending); }
    // The same without waiting (null when no writer told it).
    const std::shared_ptr<PendingSha256>& PendingDigest() const { return sha256_; }

private:
    std::shared_ptr<PendingSha256> sha256_;
};

// Where a writer's file goes: a path (the temporary file is made beside it
// and renamed onto it, replacing what is there), or a name in a folder held
// open (the temporary file is made relative to that folder, so that no link
// planted on the folder's path is followed) with a placer that decides.
struct FileTarget {
    FileTarget(std::filesystem::path path) : path(std::move(path)) {}  // NOLINT: a path is a target
    FileTarget(const std::string& path) : path(path) {}                // NOLINT
    FileTarget(const char* path) : path(path) {}                       // NOLINT
    FileTarget(int folderFd, std::filesystem::path path, std::shared_ptr<FilePlacer> placer)
        : path(std::move(path)), folderFd(folderFd), placer(std::move(placer)) {}

    std::filesystem::path path;  // the final path as claimed (for messages)
    int folderFd = -1;           // not owned: the placer keeps the folder open
    std::shared_ptr<FilePlacer> placer;
};

class AtomicFile {
public:
    // Creates the temporary file beside the target's path, or in its folder.
    // Throws std::system_error when the folder does not exist or cannot take
    // a new file.
    explicit AtomicFile(FileTarget target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends bytes; throws std::system_error on a short or failed write
    // (a full disk, a quota).
    void write(const void* data, std::size_t size);
    void write(const std::string& text) { write(text.data(), text.size()); }
    // A buffer of size bytes to fill and write with writeBuffer(): for a
    // copying loop, it spares the copy of large blocks that the digest's
    // helper thread would make. Valid until writeBuffer() or the next buffer().
    char* buffer(std::size_t size);
    // Appends the first size bytes of buffer(), as write() would.
    void writeBuffer(std::size_t size);
    // Rewrites bytes written before (a header whose sizes are known only at
    // the end), leaving the end where it is. Throws as write() does.
    void writeAt(std::uint64_t offset, const void* data, std::size_t size);

    // Total bytes appended by write() so far.
    std::uint64_t size() const { return written_; }

    // The descriptor of the temporary file (open for reading and writing),
    // for libraries that write to a descriptor themselves. Bytes written
    // that way are not counted by size(); one that rewrites bytes without
    // growing the file must do it through writeAt().
    int descriptor() const { return fd_; }

    // The SHA-256 of the file's bytes (64 lowercase hex digits), known once
    // it is committed (and told to the target's placer before it is placed);
    // waits while it is still being computed. It is taken from the bytes as
    // write() passes them on (large blocks on a helper thread, from copies,
    // so that the writer goes on meanwhile); a file that was not written
    // front to back that way (a header rewritten by writeAt(), a library
    // writing to the descriptor) is read back once when closed instead.
    const std::string& sha256() const;

    // Closes the temporary file and renames it to the final path, replacing
    // a file of that name (removed first, then the rename takes the free
    // name, so that the file system need not flush the new data). Throws std::system_error on failure (the
    // temporary file is then removed). With a placer, the placer puts the
    // file in place instead, and finalPath() is where it did.
    void commit();

    // Like commit(), but never replaces: returns false (and removes the
    // temporary file) when something of the final name exists already.
    // With a placer, the same as commit().
    bool commitIfAbsent();

    // Drops the temporary file without touching the final path.
    void discard();

    const std::filesystem::path& finalPath() const { return finalPath_; }
    const std::filesystem::path& temporaryPath() const { return tempPath_; }

private:
    void closeOrThrow();
    // Closes the file; with a placer, has it placed (true). Without one the
    // caller renames it.
    bool closeAndPlace();
    void appendBytes(const char* p, std::size_t size);
    bool inOrder(std::size_t size);
    void markDone();
    void placeOrThrow();
    void unlinkTemporary();

    std::filesystem::path finalPath_;
    std::filesystem::path tempPath_;
    int folderFd_ = -1;        // the target's folder, or -1: tempPath_ is a full path
    std::string tempName_;     // tempPath_'s name in folderFd_
    std::shared_ptr<FilePlacer> placer_;
    int fd_ = -1;
    std::uint64_t written_ = 0;
    glimmer::Sha256 digest_;
    std::optional<AsideSha256> aside_;  // digest_ once it went to the helper
    std::vector<char> block_;           // buffer()'s
    std::uint64_t hashed_ = 0;  // the bytes from the start given to the digest, in order
    bool outOfOrder_ = false;   // the digest no longer describes the file
    std::shared_ptr<PendingSha256> sha256_;
    bool done_ = false;
};

// Renames source to target without ever replacing an existing target
// (renameat2 with RENAME_NOREPLACE, falling back to link and unlink where the
// file system lacks it). Returns false when the target exists; throws
// std::system_error on any other failure. EXDEV (another file system) is
// reported as an error so that callers can fall back to a copy.
bool RenameNoReplace(const std::filesystem::path& source, const std::filesystem::path& target);
// The same relative to folder descriptors (AT_FDCWD for paths): 0 when
// moved, else the error (EEXIST when the target exists); never throws.
int RenameNoReplaceAt(int fromFd, const char* from, int toFd, const char* to);

// Moves a file into place without replacing anything: a rename where the two
// paths share a file system, else a copy through an AtomicFile and removal of
// the source. Returns false when the target exists (the source then stays).
bool MoveFileNoReplace(const std::filesystem::path& source, const std::filesystem::path& target);

// Moves a complete file to target: with a placer, the placer puts it in place
// (straight from source where the two share a file system, else from a copy
// made through an AtomicFile of target); without one, as MoveFileReplacing.
// Returns the final path. Throws std::system_error on failure; the source
// then stays.
std::filesystem::path MoveFileTo(const std::filesystem::path& source, const FileTarget& target);

// Moves a file onto target, replacing a file of that name, the same way
// (rename, or copy and removal across file systems). Throws
// std::system_error on failure; the source then stays.
void MoveFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace glimmer
