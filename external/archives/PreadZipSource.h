#pragma once
// A read-only libzip source over one archive file, read with pread.
//
// libzip seeks its source before every read of an entry, and its own file
// source goes through stdio, so each read of an entry costs an lseek and a
// refill of a small buffer. This source keeps the read position itself (a
// seek is no system call), reads a large request straight into the caller's
// buffer with one pread, and serves the small sequential reads of inflation
// from a read-ahead buffer of its own. Memory stays at that one buffer.

#include <cstdint>
#include <filesystem>
#include <optional>

#include <zip.h>

namespace glimmer {

// Opens the file and wraps it as a seekable libzip source for
// zip_open_from_source (which then owns it; free it with zip_source_free when
// that fails). Returns nullptr with errno set when the file cannot be opened.
// With a length, the source ends there (bytes after it are not seen), so
// that an archive followed by bytes of no archive's can be read as what it
// is.
zip_source_t* OpenPreadZipSource(const std::filesystem::path& path, std::uint64_t length = UINT64_MAX);

// Where the ZIP archive at the file's end really ends when bytes follow its
// end record: the end of the last end record (with its comment) that lies
// whole inside the file but not at its end, right behind its directory. Nothing when the file cannot be
// read or no such record is found.
std::optional<std::uint64_t> ZipEndBeforeTrailingBytes(const std::filesystem::path& path);

}  // namespace glimmer
