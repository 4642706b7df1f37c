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

// File header: signature, version, its own length, then (after the stamps)
// a table of two sections whose second one is the directory; version 3 adds
// where the content (section 0) starts, version 2 has it follow the directory.
constexpr std::size_t kFileHeaderV2 = 0x58;
constexpr std::size_t kFileHeaderV3 = 0x60;
constexpr std::size_t kDirectoryOffsetAt = 0x48;
constexpr std::size_t kDirectoryLengthAt = 0x50;
constexpr std::size_t kContentOffsetAt = 0x58;

// Directory header: the fields read here end with the chunk count. chmlib
// takes only this version and length.
constexpr std::size_t kDirectoryHeaderNeeded = 0x30;
constexpr std::uint32_t kDirectoryHeaderVersion = 1;
constexpr std::uint32_t kDirectoryHeaderLength = 0x54;
constexpr std::size_t kVersionAt = 0x04;
constexpr std::size_t kHeaderLengthAt = 0x08;
constexpr std::size_t kChunkSizeAt = 0x10;
constexpr std::size_t kIndexDepthAt = 0x18;
constexpr std::size_t kIndexRootAt = 0x1C;
constexpr std::size_t kFirstListingAt = 0x20;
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

// chmlib's reading of a listing chunk when it looks a name up: entries are
// taken while they start before the free area, numbers have no length limit,
// and a name over 512 bytes ends the search. Where chmlib would read past
// the chunk, into memory of its own, the search ends here.
void ReadListingChunkAsChmlib(const std::vector<unsigned char>& chunk,
                              std::vector<DirectoryEntry>& found) {
    constexpr std::uint64_t kLongestName = 512;
    const std::uint32_t freeSpace = ReadLe32(chunk.data() + 4);
    if (freeSpace > chunk.size() - kListingHeaderSize) return;
    const std::size_t end = chunk.size() - freeSpace;
    std::size_t pos = kListingHeaderSize;
    auto number = [&](std::uint64_t& value) {
        value = 0;
        while (pos < chunk.size()) {
            const unsigned char byte = chunk[pos++];
            value = (value << 7) + (byte & 0x7F);  // wraps as chmlib's does
            if (!(byte & 0x80)) return true;
        }
        return false;
    };
    while (pos < end) {
        std::uint64_t nameLength = 0;
        if (!number(nameLength) || nameLength > kLongestName || nameLength > chunk.size() - pos)
            return;
        DirectoryEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(chunk.data() + pos),
                          static_cast<std::size_t>(nameLength));
        entry.name.resize(std::min(entry.name.size(), entry.name.find('\0')));
        pos += static_cast<std::size_t>(nameLength);
        if (!number(entry.section) || !number(entry.offset) || !number(entry.length)) return;
        if (entry.name.starts_with("::")) found.push_back(std::move(entry));
    }
}

}  // namespace

std::optional<Directory> ReadDirectory(std::uint64_t fileSize, const ReadBytes& read,
                                       std::string* damage) {
    auto damaged = [damage](std::string what) -> std::optional<Directory> {
        if (damage) *damage = std::move(what);
        return std::nullopt;
    };
    unsigned char fileHeader[kFileHeaderV3] = {};
    if (fileSize < 8 || !read(0, 8, fileHeader) ||
        std::string_view(reinterpret_cast<const char*>(fileHeader), 4) != "ITSF")
        return std::nullopt;  // no help file at all
    const std::uint32_t version = ReadLe32(fileHeader + 4);
    if (version != 2 && version != 3)
        return damaged("the file header has version " + std::to_string(version));
    const std::size_t fileHeaderSize = version == 3 ? kFileHeaderV3 : kFileHeaderV2;
    if (fileSize < fileHeaderSize || !read(0, fileHeaderSize, fileHeader))
        return damaged("the file header is cut off");
    const std::uint64_t directoryOffset = ReadLe64(fileHeader + kDirectoryOffsetAt);
    const std::uint64_t directoryLength = ReadLe64(fileHeader + kDirectoryLengthAt);
    if (directoryOffset > fileSize || fileSize - directoryOffset < kDirectoryHeaderNeeded)
        return damaged("the directory lies beyond the end of the file");
    // The chunks must lie in the directory as the file header gives it, and
    // in the file; a directory cut off at its end still gives its first chunks.
    const std::uint64_t directoryEnd =
        directoryOffset + std::min(directoryLength, fileSize - directoryOffset);
    // chmlib adds the directory's length as the file header gives it.
    const std::uint64_t contentOffset = version == 3
                                            ? ReadLe64(fileHeader + kContentOffsetAt)
                                            : directoryOffset + std::min(directoryLength, fileSize);
    if (contentOffset > fileSize) return damaged("the content lies beyond the end of the file");

    unsigned char header[kDirectoryHeaderNeeded];
    if (!read(directoryOffset, kDirectoryHeaderNeeded, header) ||
        std::string_view(reinterpret_cast<const char*>(header), 4) != "ITSP" ||
        ReadLe32(header + kVersionAt) != kDirectoryHeaderVersion)
        return damaged("the directory header is damaged");
    const std::uint32_t headerLength = ReadLe32(header + kHeaderLengthAt);
    const std::uint32_t chunkSize = ReadLe32(header + kChunkSizeAt);
    const std::uint32_t indexDepth = ReadLe32(header + kIndexDepthAt);
    const std::int32_t indexRoot = ReadLe32Signed(header + kIndexRootAt);
    const std::uint32_t chunkCount = ReadLe32(header + kChunkCountAt);
    if (headerLength != kDirectoryHeaderLength || headerLength > directoryEnd - directoryOffset)
        return damaged("the directory header has length " + std::to_string(headerLength));
    // chmlib allocates a chunk of this size and reads chunk headers from it
    // before it checks anything.
    if (chunkSize < kListingHeaderSize || chunkSize > kLargestChunk)
        return damaged("the directory's chunk size is " + std::to_string(chunkSize));
    if (indexDepth == 0) return damaged("the directory's index depth is 0");
    // chmlib starts every name lookup at the index root: -1 when there is no
    // index, else a chunk of the directory.
    if (indexRoot < -1 || (indexRoot >= 0 && static_cast<std::uint32_t>(indexRoot) >= chunkCount))
        return damaged("the directory's index root is chunk " + std::to_string(indexRoot) + " of " +
                       std::to_string(chunkCount));

    Directory directory;
    directory.contentOffset = contentOffset;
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
    // With no listing chunk among the counted ones, only chmlib's own walk
    // from the first listing chunk along the links between them can find
    // objects; it follows links in a circle for ever.
    if (directory.listingChunks == 0) {
        std::unordered_set<std::int64_t> visited;
        for (std::int64_t page = ReadLe32Signed(header + kFirstListingAt); page != -1;
             page = ReadLe32Signed(chunk.data() + 16)) {
            // As chmlib computes it; a negative number reaches back.
            const std::uint64_t at = chunksStart + static_cast<std::uint64_t>(page) * chunkSize;
            if (at > fileSize || fileSize - at < chunkSize || !read(at, chunkSize, chunk.data()) ||
                std::string_view(reinterpret_cast<const char*>(chunk.data()), 4) != "PMGL")
                break;  // chmlib stops there too
            if (!visited.insert(page).second)
                return damaged("the directory's listing chunks link in a circle");
        }
    }
    // chmlib reaches a chunk by its number from the index, as the directory
    // start plus the number times the chunk size, whatever the chunk count or
    // the directory's length say, and a negative number reaches back. So
    // every place in the file where it could find a listing chunk is looked at.
    for (std::uint64_t at = chunksStart % chunkSize; fileSize - at >= chunkSize; at += chunkSize) {
        unsigned char signature[4];
        if (!read(at, sizeof signature, signature)) break;
        if (std::string_view(reinterpret_cast<const char*>(signature), 4) != "PMGL") continue;
        if (!read(at, chunkSize, chunk.data())) break;
        ReadListingChunkAsChmlib(chunk, directory.seenByChmlib);
    }
    return directory;
}

ReadBytes ReadFromDescriptor(int fd) {
    return [fd](std::uint64_t offset, std::size_t size, unsigned char* out) {
        std::size_t done = 0;
        while (done < size) {
            ssize_t got = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    };
}

std::optional<Directory> ReadDirectory(const std::filesystem::path& helpFile, std::string* damage) {
    const FileDescriptor file(::open(helpFile.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return std::nullopt;
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return ReadDirectory(static_cast<std::uint64_t>(st.st_size), ReadFromDescriptor(file.get()),
                         damage);
}

}  // namespace glimmer::chm
