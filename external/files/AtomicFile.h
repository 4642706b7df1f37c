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
#include <string>

namespace glimmer {

class AtomicFile {
public:
    // Creates the temporary file beside finalPath. Throws std::system_error
    // when the folder does not exist or cannot take a new file.
    explicit AtomicFile(std::filesystem::path finalPath);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends bytes; throws std::system_error on a short or failed write
    // (a full disk, a quota).
    void write(const void* data, std::size_t size);
    void write(const std::string& text) { write(text.data(), text.size()); }

    // Total bytes written so far.
    std::uint64_t size() const { return written_; }

    // The descriptor of the temporary file, for libraries that write to a
    // descriptor themselves. Bytes written that way are not counted by size().
    int descriptor() const { return fd_; }

    // Closes the temporary file and renames it to the final path, replacing
    // a file of that name (removed first, then the rename takes the free
    // name, so that the file system need not flush the new data). Throws std::system_error on failure (the
    // temporary file is then removed).
    void commit();

    // Like commit(), but never replaces: returns false (and removes the
    // temporary file) when something of the final name exists already.
    bool commitIfAbsent();

    // Drops the temporary file without touching the final path.
    void discard();

    const std::filesystem::path& finalPath() const { return finalPath_; }
    const std::filesystem::path& temporaryPath() const { return tempPath_; }

private:
    void closeOrThrow();
    void markDone();

    std::filesystem::path finalPath_;
    std::filesystem::path tempPath_;
    int fd_ = -1;
    std::uint64_t written_ = 0;
    bool done_ = false;
};

// Renames source to target without ever replacing an existing target
// (renameat2 with RENAME_NOREPLACE, falling back to link and unlink where the
// file system lacks it). Returns false when the target exists; throws
// std::system_error on any other failure. EXDEV (another file system) is
// reported as an error so that callers can fall back to a copy.
bool RenameNoReplace(const std::filesystem::path& source, const std::filesystem::path& target);

// Moves a file into place without replacing anything: a rename where the two
// paths share a file system, else a copy through an AtomicFile and removal of
// the source. Returns false when the target exists (the source then stays).
bool MoveFileNoReplace(const std::filesystem::path& source, const std::filesystem::path& target);

// Moves a file onto target, replacing a file of that name, the same way
// (rename, or copy and removal across file systems). Throws
// std::system_error on failure; the source then stays.
void MoveFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace glimmer
