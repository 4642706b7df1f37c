#include "ChmCompressedSection.h"

#include <algorithm>
#include <string_view>

#include "LittleEndian.h"

namespace glimmer::chm {

namespace {

constexpr std::string_view kContentName = "::DataSpace/Storage/MSCompressed/Content";
constexpr std::string_view kControlDataName = "::DataSpace/Storage/MSCompressed/ControlData";
constexpr std::string_view kResetTableName =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/"
    "InstanceData/ResetTable";

// Control data: size, "LZXC", version, reset interval, window size, windows
// per reset. Version 2 counts the interval and the window in 32 KiB units,
// any other in bytes; chmlib only takes versions 1 and 2 apart that way.
constexpr std::size_t kControlDataNeeded = 24;
constexpr std::uint32_t kSizeUnitOfVersion2 = 0x8000;
// The LZX decoder takes windows of 2^15 to 2^21 bytes only.
constexpr std::uint64_t kSmallestWindow = 1u << 15;
constexpr std::uint64_t kLargestWindow = 1u << 21;

// Reset table header: version, block count, entry size, table offset, then
// the uncompressed length, compressed length and block length. chmlib reads
// every entry as 8 bytes, whatever the header says.
constexpr std::size_t kResetTableHeader = 0x28;
constexpr std::uint32_t kResetTableVersion = 2;
constexpr std::uint32_t kResetEntrySize = 8;
// chmlib reads each compressed block into a buffer this much larger than
// the block length, without checking that the block fits; LZX adds far less
// than this to a block it cannot compress.
constexpr std::uint64_t kLargestBlockGrowth = 6144;

bool IsPowerOfTwo(std::uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

// chmlib compares names as C strings without regard to (ASCII) case.
bool SameNameForChmlib(std::string_view stored, std::string_view wanted) {
    stored = stored.substr(0, stored.find('\0'));
    return std::equal(
        stored.begin(), stored.end(), wanted.begin(), wanted.end(), [](char a, char b) {
            auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
            return lower(a) == lower(b);
        });
}

// chmlib reads the section number into an int; 1 is the compressed one.
bool InCompressedSpace(std::uint64_t section) { return static_cast<std::uint32_t>(section) == 1; }

// offset + length within limit, without overflow.
bool Within(std::uint64_t offset, std::uint64_t length, std::uint64_t limit) {
    return offset <= limit && length <= limit - offset;
}

// Reads the fixed head of one of the section's objects, which lie in the
// content from base on: the damage, in a few words, when the object is
// shorter than the head, runs past the end of the file, or cannot be read;
// empty once head holds it.
template <std::size_t N>
std::string ReadFixedHead(const DirectoryEntry& entry, std::uint64_t base, std::uint64_t fileSize,
                          const ReadBytes& read, unsigned char (&head)[N],
                          const std::string& object) {
    if (entry.length < N || !Within(entry.offset, entry.length, fileSize - base))
        return object + " is cut short";
    if (!read(base + entry.offset, N, head)) return object + " cannot be read";
    return {};
}

struct Lookup {
    const DirectoryEntry* entry = nullptr;
    bool ambiguous = false;
};

Lookup Find(const Directory& directory, std::string_view name) {
    Lookup found;
    for (const DirectoryEntry& entry : directory.seenByChmlib) {
        if (!SameNameForChmlib(entry.name, name)) continue;
        if (found.entry) found.ambiguous = true;
        found.entry = &entry;
    }
    return found;
}

}  // namespace

SectionCheck CheckCompressedSection(const Directory& directory, std::uint64_t fileSize,
                                    const ReadBytes& read) {
    SectionCheck check;
    const Lookup content = Find(directory, kContentName);
    const Lookup control = Find(directory, kControlDataName);
    const Lookup resetTable = Find(directory, kResetTableName);
    for (const Lookup* lookup : {&content, &control, &resetTable}) {
        if (lookup->ambiguous) {
            check.damage = "the compressed section's objects are listed twice";
            return check;
        }
    }
    // chmlib reads no compressed object unless all three are there, none of
    // them in the compressed section.
    for (const Lookup* lookup : {&content, &control, &resetTable}) {
        if (!lookup->entry || InCompressedSpace(lookup->entry->section)) return check;
    }
    // It then reads them through its object reader, which takes any section
    // but 0 for a compressed one, before it knows the block length.
    for (const Lookup* lookup : {&content, &control, &resetTable}) {
        if (static_cast<std::uint32_t>(lookup->entry->section) != 0) {
            check.damage = "the compressed section's tables lie in section " +
                           std::to_string(lookup->entry->section);
            return check;
        }
    }
    const std::uint64_t base = directory.contentOffset;  // at most fileSize

    // The control data, every field of it in the file.
    unsigned char controlData[kControlDataNeeded];
    check.damage = ReadFixedHead(*control.entry, base, fileSize, read, controlData,
                                 "the compression control data");
    if (!check.damage.empty()) return check;
    if (std::string_view(reinterpret_cast<const char*>(controlData + 4), 4) != "LZXC") {
        check.damage = "the compression control data has no LZXC signature";
        return check;
    }
    const std::uint32_t version = ReadLe32(controlData + 8);
    if (version != 1 && version != 2) {
        check.damage = "the compression control data has version " + std::to_string(version);
        return check;
    }
    const std::uint64_t unit = version == 2 ? kSizeUnitOfVersion2 : 1;
    // In 64 bits: chmlib multiplies in 32 and would wrap.
    const std::uint64_t resetInterval = ReadLe32(controlData + 12) * unit;
    const std::uint64_t windowSize = ReadLe32(controlData + 16) * unit;
    const std::uint32_t windowsPerReset = ReadLe32(controlData + 20);
    if (!IsPowerOfTwo(windowSize) || windowSize < kSmallestWindow || windowSize > kLargestWindow) {
        check.damage = "the compression window is " + std::to_string(windowSize) + " bytes";
        return check;
    }
    // chmlib counts the blocks between resets as the interval over half a
    // window times the windows per reset, in 32 bits, and divides by it.
    const std::uint64_t halfWindow = windowSize / 2;
    const std::uint64_t blocksPerReset =
        windowsPerReset == 0 ? 0 : resetInterval / halfWindow * windowsPerReset;
    if (resetInterval == 0 || resetInterval > UINT32_MAX || resetInterval % halfWindow != 0 ||
        blocksPerReset == 0 || blocksPerReset > UINT32_MAX) {
        check.damage = "the compression resets every " + std::to_string(resetInterval) +
                       " bytes in " + std::to_string(windowsPerReset) + " windows";
        return check;
    }

    // The reset table: chmlib reads its header whatever the object's length.
    const DirectoryEntry& tableEntry = *resetTable.entry;
    unsigned char table[kResetTableHeader];
    check.damage = ReadFixedHead(tableEntry, base, fileSize, read, table, "the reset table");
    if (!check.damage.empty()) return check;
    const std::uint32_t tableVersion = ReadLe32(table);
    const std::uint32_t blockCount = ReadLe32(table + 4);
    const std::uint32_t entrySize = ReadLe32(table + 8);
    const std::uint32_t entriesAt = ReadLe32(table + 12);
    CompressedSection section;
    section.uncompressedLength = ReadLe64(table + 16);
    section.compressedLength = ReadLe64(table + 24);
    section.blockLength = ReadLe64(table + 32);
    if (tableVersion != kResetTableVersion) {
        check.damage = "the reset table has version " + std::to_string(tableVersion);
        return check;
    }
    if (entrySize != kResetEntrySize) {
        check.damage = "the reset table's entries are " + std::to_string(entrySize) + " bytes";
        return check;
    }
    // chmlib divides by the block length and decodes a block at a time into
    // buffers of that size; the decoder gives at most a window at a time.
    if (!IsPowerOfTwo(section.blockLength) || section.blockLength > windowSize) {
        check.damage =
            "the reset table's blocks are " + std::to_string(section.blockLength) + " bytes";
        return check;
    }
    if (!Within(entriesAt, static_cast<std::uint64_t>(blockCount) * kResetEntrySize,
                tableEntry.length) ||
        entriesAt < kResetTableHeader) {
        check.damage =
            "the reset table's " + std::to_string(blockCount) + " entries lie outside it";
        return check;
    }
    const std::uint64_t blocksNeeded = section.uncompressedLength / section.blockLength +
                                       (section.uncompressedLength % section.blockLength != 0);
    if (blocksNeeded > blockCount) {
        check.damage = "the reset table lists " + std::to_string(blockCount) + " blocks for " +
                       std::to_string(blocksNeeded);
        return check;
    }
    const DirectoryEntry& contentEntry = *content.entry;
    if (section.compressedLength > contentEntry.length) {
        check.damage = "the compressed stream is longer than its object";
        return check;
    }
    std::vector<unsigned char> entries(static_cast<std::size_t>(blockCount) * kResetEntrySize);
    if (!entries.empty() &&
        !read(base + tableEntry.offset + entriesAt, entries.size(), entries.data())) {
        check.damage = "the reset table cannot be read";
        return check;
    }
    section.blockStarts.reserve(blockCount);
    for (std::uint32_t i = 0; i < blockCount; ++i) {
        const std::uint64_t start = ReadLe64(entries.data() + i * kResetEntrySize);
        const std::uint64_t previous = section.blockStarts.empty() ? 0 : section.blockStarts.back();
        if (start < previous || start > section.compressedLength) {
            check.damage = "block " + std::to_string(i) + " of the reset table lies out of order";
            return check;
        }
        section.blockStarts.push_back(start);
    }
    for (std::size_t i = 0; i < section.blockStarts.size(); ++i) {
        const std::uint64_t end = i + 1 < section.blockStarts.size() ? section.blockStarts[i + 1]
                                                                     : section.compressedLength;
        if (end - section.blockStarts[i] > section.blockLength + kLargestBlockGrowth) {
            check.damage = "block " + std::to_string(i) + " of the reset table is " +
                           std::to_string(end - section.blockStarts[i]) + " bytes compressed";
            return check;
        }
    }
    // The stream itself may run past the end of a cut-off file: that is
    // found object by object.
    section.streamOffset =
        Within(base, contentEntry.offset, UINT64_MAX) ? base + contentEntry.offset : UINT64_MAX;
    check.section = std::move(section);
    return check;
}

ObjectPlace PlaceObject(const Directory& directory, const std::optional<CompressedSection>& section,
                        std::uint64_t fileSize, int space, std::uint64_t offset,
                        std::uint64_t length) {
    if (length == 0) return ObjectPlace::InFile;
    if (space == 0) {
        // Stored as it is, after the directory.
        return Within(offset, length, fileSize - directory.contentOffset) ? ObjectPlace::InFile
                                                                          : ObjectPlace::CutOff;
    }
    if (!section || !Within(offset, length, section->uncompressedLength))
        return ObjectPlace::OutOfSection;
    // The decoder needs every block from the last reset before the object up
    // to its last one; the blocks lie in order, so the end of the last one
    // is what must be in the file.
    const std::uint64_t lastBlock = (offset + length - 1) / section->blockLength;
    const std::uint64_t end = lastBlock + 1 < section->blockStarts.size()
                                  ? section->blockStarts[lastBlock + 1]
                                  : section->compressedLength;
    return Within(section->streamOffset, end, fileSize) ? ObjectPlace::InFile : ObjectPlace::CutOff;
}

}  // namespace glimmer::chm
