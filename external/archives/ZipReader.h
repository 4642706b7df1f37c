#pragma once
// A plain reader of one ZIP archive over libzip: its file entries, and the
// extraction of one entry to a target file.
//
// Extraction streams the entry through an AtomicFile, so memory stays flat
// whatever the size of an entry and a final name never holds half a
// picture. Read problems of an entry (bad data, a CRC mismatch) and write
// problems of the target are told apart by their exception types, so that a
// caller can go on with the next entry and say which side failed.
//
// One reader serves one job on one thread; readers share nothing.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "ExtractionBounds.h"
#include "ZipEntryStream.h"

struct zip;

namespace glimmer {

struct ZipEntryInfo {
    std::string path;       // as stored, cut at a NUL
    std::string directory;  // up to the last '/', "" at the root
    std::string fileName;   // after the last '/'; never empty (folder entries are left out)
    std::uint64_t size = 0;
    std::uint64_t packedSize = 0;
    std::uint16_t method = 0;  // ZIP_CM_*
    std::time_t date = 0;
    std::uint32_t crc = 0;
    bool sizeAndCrcKnown = false;  // the directory gave both (it always does)
    bool encrypted = false;
    std::uint64_t index = 0;  // libzip's index
};

// The archive could not be opened.
class ZipOpenError : public std::runtime_error {
public:
    enum class Kind {
        Unreadable,  // missing, no permission, not a regular file
        NotZip,      // readable, but not a ZIP archive
        Damaged,     // a ZIP archive whose directory contradicts itself
    };
    ZipOpenError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// An entry whose data cannot be read as stored (damaged, bad CRC, an
// unsupported compression method). Nothing was written for it.
class ZipEntryDamaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An extraction cut short on purpose (ExtractionBounds.h).
using ZipExtractionCut = ExtractionCut;

class ZipReader {
public:
    // Opens the archive and reads its entry table. Throws ZipOpenError. An
    // archive whose entries overlap or share their data (one compressed
    // entry listed many times over: a small file that writes gigabytes) or
    // whose local headers contradict the directory is refused as Damaged
    // before anything is read.
    explicit ZipReader(const std::filesystem::path& archive);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Bytes followed the archive's end record; the archive before them was read.
    bool trailingBytes() const { return trailingBytes_; }

    // Every file entry, in archive order.
    const std::vector<ZipEntryInfo>& entries() const { return entries_; }

    enum class Outcome { Written, Encrypted, Exists };
    struct Extraction {
        Outcome outcome = Outcome::Written;
        std::uint64_t bytes = 0;
    };
    // Streams the entry to target (whose folder must exist). With replace,
    // a file of that name is replaced; without, Exists is returned and
    // nothing changes. Encrypted entries are never read. Throws
    // ZipEntryDamaged for read problems, ZipExtractionCut when the bounds
    // end it, and std::system_error when the target cannot be written;
    // nothing is left behind in any of these cases. A target with a placer
    // is put in place by it, whatever replace says.
    Extraction extract(const ZipEntryInfo& entry, const FileTarget& target, bool replace,
                       const ExtractionBounds& bounds = {});

    // The entry opened for reading from its start, a chunk at a time. Throws
    // ZipEntryDamaged when it cannot be opened, an encrypted entry included.
    std::unique_ptr<ZipEntryStream> open(const ZipEntryInfo& entry);

    // Up to n first bytes of the entry's data (fewer when it is shorter), to
    // tell what it holds. Throws ZipEntryDamaged as open() does.
    std::string head(const ZipEntryInfo& entry, std::size_t n);

private:
    static Extraction commitExtraction(AtomicFile& out, bool replace);

    std::filesystem::path archivePath_;
    std::unique_ptr<zip, int (*)(zip*)> archive_;
    std::vector<ZipEntryInfo> entries_;
    bool trailingBytes_ = false;
};

}  // namespace glimmer
