#pragma once
// A forward reader of one RAR (4 and 5), 7z or tar archive over libarchive:
// its entries one after another, and the streaming of the current entry to a
// target file.
//
// libarchive reads these formats front to back: each entry's header comes
// before its data, and an entry not extracted is skipped when the next
// header is asked for. Extraction goes through an AtomicFile in chunks, so
// memory stays flat whatever the size of an entry and a final name never
// holds half a picture.
//
// What libarchive leaves unchecked or unbounded is done here: a 7z whose
// coders claim more memory than a bound is refused before it is opened
// (SevenZipHeader.h); a 7z entry that is not extracted and shares its solid
// block with a later entry is read through and dropped chunk by chunk,
// looking at the stop, rather than skipped (libarchive's skip there loses
// the rest of a large block, and cannot be stopped); headers passed over as
// damaged are counted for the caller to say; and a stored RAR entry (4 or
// 5) is checked against the size and CRC of its header, which libarchive
// does not check for stored data.
//
// Read problems of an entry, of the archive as a whole, and write problems
// of the target are told apart by their exception types, so that a caller
// can go on where going on makes sense.
//
// One reader serves one job on one thread; readers share nothing.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "ExtractionBounds.h"

struct archive;
struct archive_entry;

namespace glimmer {

struct ArchiveEntryInfo {
    std::string path;       // as stored, in UTF-8 where the archive says so
    std::string directory;  // up to the last '/', "" at the root
    std::string fileName;   // after the last '/'; never empty
    std::uint64_t size = 0;  // as the header says; the data decides
    bool sizeKnown = false;  // a streamed entry may not say it before its data
    bool encrypted = false;
};

// The archive could not be opened, or its entry list cannot be read on.
class ArchiveDamaged : public std::runtime_error {
public:
    enum class Kind {
        Unreadable,  // missing, no permission
        Damaged,     // not an archive of these formats, or broken
        Encrypted,   // the entry list itself is encrypted (names hidden)
        Refused,     // readable, but it claims more memory than we give
    };
    ArchiveDamaged(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// The current entry's data cannot be read as stored. Nothing was written
// for it. When fatal, the archive cannot be read any further.
class ArchiveEntryDamaged : public std::runtime_error {
public:
    ArchiveEntryDamaged(const std::string& message, bool fatal) : std::runtime_error(message), fatal_(fatal) {}
    bool fatal() const { return fatal_; }

private:
    bool fatal_;
};

class ArchiveReader {
public:
    enum class Formats {
        // RAR, RAR 5, 7z or tar (whichever its bytes say), the tar plain or
        // compressed with gzip, bzip2, xz, lzma, lzip, zstd or lz4.
        ComicArchives,
        // A ZIP archive read front to back through its local headers, for one
        // whose directory is missing (cut short) or cannot be read. Each
        // entry is checked by its CRC as it is read.
        ZipLocalHeaders,
    };
    // Opens the archive. Throws ArchiveDamaged.
    explicit ArchiveReader(const std::filesystem::path& archive, Formats formats = Formats::ComicArchives);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // The next file entry (folders, links and special files are passed
    // over); nothing at the end of the archive. Throws ArchiveDamaged when
    // the next header cannot be read, and ExtractionCut when the stop ends
    // the reading through of an entry not extracted.
    std::optional<ArchiveEntryInfo> next(const std::atomic<bool>* stop = nullptr);
    // The headers passed over as damaged since the last call.
    std::uint64_t takePassedOver() {
        const std::uint64_t n = passedOver_;
        passedOver_ = 0;
        return n;
    }

    enum class Outcome { Written, Encrypted };
    struct Extraction {
        Outcome outcome = Outcome::Written;
        std::uint64_t bytes = 0;
    };
    // Streams the current entry (the one next() returned last) to target,
    // whose folder must exist, replacing a file of that name. Encrypted
    // entries are never read. Throws ArchiveEntryDamaged for read problems,
    // ExtractionCut when the bounds end it, and std::system_error when the
    // target cannot be written; nothing is left behind in any of these cases.
    // A target with a placer is put in place by it.
    Extraction extract(const ArchiveEntryInfo& entry, const FileTarget& target,
                       const ExtractionBounds& bounds = {});

    // Up to n first bytes of the current entry's data (fewer when it is
    // shorter; none when it is encrypted), to tell what it holds. The data
    // read is kept: extract() writes it first, so the entry is read once.
    // Throws ArchiveEntryDamaged when the data cannot be read.
    std::string head(std::size_t n);

private:
    void open();
    // 7z cannot pass over an encrypted entry once it has decoded data: it
    // would have to decrypt it. Opened anew, it passes over entries without
    // decoding until data is read, so the reader opens the archive again and
    // passes the headers it had read.
    bool reopenPast(std::uint64_t headers);
    // Reads the rest of the current entry's data and drops it.
    void drain(const std::atomic<bool>* stop);
    // The size and CRC32 that the current RAR (4 or 5) header gives its
    // data, when the data is stored: libarchive checks neither then.
    struct StoredCheck {
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
    };
    std::optional<StoredCheck> storedRarCheck();
    static std::optional<StoredCheck> rar4Check(int fd, std::uint64_t at);
    static std::optional<StoredCheck> rar5Check(int fd, std::uint64_t at);

    std::filesystem::path path_;
    Formats formats_;
    // The archive's bytes come through a decompression filter, or a ZIP
    // archive is read by its local headers: an entry not
    // taken is read through and dropped, looking at the stop, rather than
    // skipped (a skip decompresses all the same, and cannot be stopped).
    bool readThrough_ = false;
    std::unique_ptr<archive, int (*)(archive*)> archive_;
    std::uint64_t headersRead_ = 0;   // every kind of entry, as libarchive counts them
    bool lastHeaderEncrypted_ = false;  // its data is passed over, never read
    int reopenings_ = 0;
    bool unread_ = false;  // the current entry has data not yet read
    // Per 7z entry: a later entry's data follows in the same solid block.
    std::vector<bool> sharesBlockWithNext_;
    bool mustReadThrough() const;
    std::uint64_t passedOver_ = 0;
    // The data blocks of the current entry that head() read, in order.
    struct Block {
        std::uint64_t offset = 0;
        std::string bytes;
    };
    std::vector<Block> headBlocks_;
    bool headEnded_ = false;  // head() met the end of the data
    bool headStarted_ = false;  // head() began to decode the current entry
};

}  // namespace glimmer
