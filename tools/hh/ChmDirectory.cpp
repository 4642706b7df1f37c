#include "ChmDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <unordered_set>

#include "FileDescriptor.h"
#include "LittleEndian.h"

namespace glimmer::chm {

namespace {

// File header: signature, version, then (after the stamps) a table of two
// sections whose second one is the directory.
constexpr std::size_t kFileHeaderSize = 0x58;
constexpr std::size_t kDirectoryOffsetAt = 0x48;
constexpr std::size_t kDirectoryLengthAt = 0x50;

// Directory header: the fields read here end with the chunk count.
constexpr std::size_t kDirectoryHeaderNeeded = 0x30;
constexpr std::size_t kHeaderLengthAt = 0x08;
constexpr std::size_t kChunkSizeAt = 0x10;
constexpr std::size_t kChunkCountAt = 0x2C;

// Listing chunk: signature, size of the free area at its end, a zero, the
// previous and next chunk numbers, then the entries.
constexpr std::size_t kListingHeaderSize = 20;
// Real files use a few kilobytes; anything far larger is not a directory
// worth allocating for.
constexpr std::uint32_t kLargestChunk = 1u << 20;

// The directory's variable-length numbers: seven bits a byte, most
// significant first, the top bit set on every byte but the last.
bool ReadNumber(const unsigned char* chunk, std::size_t end, std::size_t& pos,
                std::uint64_t& value) {
    value = 0;
    while (pos < end) {
        unsigned char byte = chunk[pos++];
        if (value > (UINT64_MAX >> 7)) return false;  // more than 64 bits
        value = value << 7 | (byte & 0x7F);
        if (!(byte & 0x80)) return true;
    }
    return false;
}

// Adds the entries of one listing chunk; false at the first entry that does
// not fit in the chunk's used part.
bool ReadListingChunk(const std::vector<unsigned char>& chunk, Directory& directory,
                      std::unordered_set<std::string>& seen) {
    const std::uint32_t freeSpace = ReadLe32(chunk.data() + 4);
    if (freeSpace > chunk.size() - kListingHeaderSize) return false;
    const std::size_t end = chunk.size() - freeSpace;
    std::size_t pos = kListingHeaderSize;
    while (pos < end) {
        std::uint64_t nameLength = 0;
        if (!ReadNumber(chunk.data(), end, pos, nameLength)) return false;
        if (nameLength > end - pos) return false;
        DirectoryEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(chunk.data() + pos),
                          static_cast<std::size_t>(nameLength));
        pos += static_cast<std::size_t>(nameLength);
        if (!ReadNumber(chunk.data(), end, pos, entry.section) ||
            !ReadNumber(chunk.data(), end, pos, entry.offset) ||
            !ReadNumber(chunk.data(), end, pos, entry.length))
            return false;
        if (seen.insert(entry.name).second) directory.entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace

std::optional<Directory> ReadDirectory(std::uint64_t fileSize, const ReadBytes& read) {
    unsigned char fileHeader[kFileHeaderSize];
    if (fileSize < kFileHeaderSize || !read(0, kFileHeaderSize, fileHeader)) return std::nullopt;
    if (std::string_view(reinterpret_cast<const char*>(fileHeader), 4) != "ITSF")
        return std::nullopt;
    const std::uint32_t version = ReadLe32(fileHeader + 4);
    if (version != 2 && version != 3) return std::nullopt;
    const std::uint64_t directoryOffset = ReadLe64(fileHeader + kDirectoryOffsetAt);
    const std::uint64_t directoryLength = ReadLe64(fileHeader + kDirectoryLengthAt);
    if (directoryOffset > fileSize || fileSize - directoryOffset < kDirectoryHeaderNeeded)
        return std::nullopt;
    // The chunks must lie in the directory as the file header gives it, and
    // in the file.
    const std::uint64_t directoryEnd =
        directoryOffset + std::min(directoryLength, fileSize - directoryOffset);

    unsigned char header[kDirectoryHeaderNeeded];
    if (!read(directoryOffset, kDirectoryHeaderNeeded, header)) return std::nullopt;
    if (std::string_view(reinterpret_cast<const char*>(header), 4) != "ITSP") return std::nullopt;
    const std::uint32_t headerLength = ReadLe32(header + kHeaderLengthAt);
    const std::uint32_t chunkSize = ReadLe32(header + kChunkSizeAt);
    const std::uint32_t chunkCount = ReadLe32(header + kChunkCountAt);
    if (headerLength < kDirectoryHeaderNeeded || headerLength > directoryEnd - directoryOffset)
        return std::nullopt;
    if (chunkSize < kListingHeaderSize || chunkSize > kLargestChunk) return std::nullopt;

    Directory directory;
    std::unordered_set<std::string> seen;
    std::vector<unsigned char> chunk(chunkSize);
    const std::uint64_t chunksStart = directoryOffset + headerLength;
    for (std::uint32_t i = 0; i < chunkCount; ++i) {
        // i * chunkSize stays below 2^52; the difference is checked first.
        const std::uint64_t at = chunksStart + static_cast<std::uint64_t>(i) * chunkSize;
        if (at > directoryEnd || directoryEnd - at < chunkSize ||
            !read(at, chunkSize, chunk.data())) {
            directory.problems.push_back("the directory ends at chunk " + std::to_string(i) +
                                         " of " + std::to_string(chunkCount));
            break;
        }
        if (std::string_view(reinterpret_cast<const char*>(chunk.data()), 4) != "PMGL")
            continue;  // an index chunk: it only repeats names of the listing
        ++directory.listingChunks;
        if (!ReadListingChunk(chunk, directory, seen))
            directory.problems.push_back("listing chunk " + std::to_string(i) + " is damaged");
    }
    return directory;
}

std::optional<Directory> ReadDirectory(const std::filesystem::path& helpFile) {
    const FileDescriptor file(::open(helpFile.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return std::nullopt;
    const int fd = file.get();
    struct stat st {};
    std::optional<Directory> directory;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        directory = ReadDirectory(static_cast<std::uint64_t>(st.st_size),
                                  [fd](std::uint64_t offset, std::size_t size, unsigned char* out) {
                                      std::size_t done = 0;
                                      while (done < size) {
                                          ssize_t got = ::pread(fd, out + done, size - done,
                                                                static_cast<off_t>(offset + done));
                                          if (got < 0 && errno == EINTR) continue;
                                          if (got <= 0) return false;
                                          done += static_cast<std::size_t>(got);
                                      }
                                      return true;
                                  });
    }
    return directory;
}

}  // namespace glimmer::chm
