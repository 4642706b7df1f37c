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
// chunk and the file before it is used.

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
    std::vector<std::string> problems;    // damage met on the way, one line each
};

// Fills out with size bytes from offset; false when the file cannot give them.
using ReadBytes = std::function<bool(std::uint64_t offset, std::size_t size, unsigned char* out)>;

// Reads the directory of a help file of fileSize bytes. Nothing when its
// headers cannot be read; damaged chunks and entries are skipped and reported
// in problems, the rest is still listed.
std::optional<Directory> ReadDirectory(std::uint64_t fileSize, const ReadBytes& read);
std::optional<Directory> ReadDirectory(const std::filesystem::path& helpFile);

}  // namespace glimmer::chm
