#pragma once
// Reading the object directory of a compiled HTML help file ourselves.
//
// The directory is a run of fixed-size chunks; the listing chunks among them
// hold the object names with the section, offset and length of each. Some
// compilers record a wrong number for the first listing chunk, so a reader
// that starts there and follows the chunks' links loses objects. This reader
// looks at every chunk from the first to the count in the directory header
// and takes each one that is a listing chunk by its signature. Every length
// and count comes from whoever made the file and is checked against the
// chunk and the file before it is used, and so are the header fields chmlib
// relies on, so that a file whose headers would mislead chmlib is refused
// before chmlib opens it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glimmer::chm {

struct DirectoryEntry {
    std::string name;  // as stored: may hold any byte
    std::uint64_t section = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct Directory {
    std::vector<DirectoryEntry> entries;  // in listing order, each name once
    int listingChunks = 0;                // listing chunks found
    std::uint64_t contentOffset = 0;      // where section 0 starts in the file (at most its size)
    // The "::" entries that chmlib's own lookup could find (it looks up the
    // compressed section's tables itself when it opens a file): read by its
    // rules from every listing chunk it could reach, names cut at the first
    // NUL, repeats kept.
    std::vector<DirectoryEntry> seenByChmlib;
    std::vector<std::string> problems;  // damage met on the way, one line each
};

// Fills out with size bytes from offset; false when the file cannot give them.
using ReadBytes = std::function<bool(std::uint64_t offset, std::size_t size, unsigned char* out)>;

// Reads with pread from an open file, which must stay open while it is used.
ReadBytes ReadFromDescriptor(int fd);

// Reads the directory of a help file of fileSize bytes. Nothing when its
// headers cannot be used: then *damage, when given, says what is wrong in a
// few words ("the directory's chunk size is 0"), or stays as it was when the
// file is no help file at all. Damaged chunks and entries are skipped and
// reported in problems, the rest is still listed.
std::optional<Directory> ReadDirectory(std::uint64_t fileSize, const ReadBytes& read,
                                       std::string* damage = nullptr);
std::optional<Directory> ReadDirectory(const std::filesystem::path& helpFile,
                                       std::string* damage = nullptr);

}  // namespace glimmer::chm
