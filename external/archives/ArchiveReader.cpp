#include "ArchiveReader.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>

#include "AtomicFile.h"

namespace glimmer {

namespace {

std::string ErrorText(archive* a, const char* fallback) {
    const char* text = archive_error_string(a);
    return text && *text ? text : fallback;
}

// A header that keeps asking to be retried is a header that cannot be read.
constexpr int kHeaderRetries = 16;
// Each fresh start reads the archive's headers again: a bound keeps a
// hostile archive of many encrypted entries from costing hours.
constexpr int kReopenings = 1000;

}  // namespace

ArchiveReader::ArchiveReader(const std::filesystem::path& path) : path_(path), archive_(nullptr, archive_read_free) {
    open();
}

void ArchiveReader::open() {
    archive_.reset(archive_read_new());
    if (!archive_) throw ArchiveDamaged(ArchiveDamaged::Kind::Unreadable, "out of memory");
    archive* a = archive_.get();
    // The comic-book formats only: ZIP goes to our ZIP reader, and no
    // compression filter is taken, so that a file of another kind is not
    // read as one of these.
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_tar(a);
    if (archive_read_open_filename(a, path_.c_str(), 1 << 16) != ARCHIVE_OK) {
        const int error = archive_errno(a);
        const bool unreadable = error == ENOENT || error == EACCES || error == EISDIR || error == ENOTDIR;
        throw ArchiveDamaged(unreadable ? ArchiveDamaged::Kind::Unreadable : ArchiveDamaged::Kind::Damaged,
                             ErrorText(a, "not a RAR, 7z or tar archive"));
    }
}

ArchiveReader::~ArchiveReader() = default;

bool ArchiveReader::reopenPast(std::uint64_t headers) {
    try {
        open();
    } catch (const ArchiveDamaged&) {
        return false;
    }
    archive_entry* header = nullptr;
    for (std::uint64_t i = 0; i < headers; ++i)
        if (archive_read_next_header(archive_.get(), &header) < ARCHIVE_WARN) return false;
    return true;
}

std::optional<ArchiveEntryInfo> ArchiveReader::next() {
    archive* a = archive_.get();
    int retries = 0;
    for (;;) {
        archive_entry* header = nullptr;
        int r = archive_read_next_header(a, &header);
        if (r == ARCHIVE_EOF) return std::nullopt;
        if (r == ARCHIVE_RETRY && ++retries < kHeaderRetries) continue;
        if (r < ARCHIVE_WARN && lastHeaderEncrypted_ && reopenings_ < kReopenings) {
            // Passing over the encrypted entry failed: once more from a
            // fresh start, which passes over it without decoding.
            lastHeaderEncrypted_ = false;
            ++reopenings_;
            if (!reopenPast(headersRead_))
                throw ArchiveDamaged(ArchiveDamaged::Kind::Damaged,
                                     ErrorText(archive_.get(), "the archive cannot be read"));
            a = archive_.get();
            continue;
        }
        if (r < ARCHIVE_WARN || header == nullptr) {
            // 7z can keep its entry list encrypted; the names are then
            // hidden along with the data.
            const bool encrypted = archive_read_has_encrypted_entries(a) > 0;
            throw ArchiveDamaged(encrypted ? ArchiveDamaged::Kind::Encrypted : ArchiveDamaged::Kind::Damaged,
                                 ErrorText(a, "the archive cannot be read"));
        }
        retries = 0;
        ++headersRead_;
        lastHeaderEncrypted_ = archive_entry_is_data_encrypted(header) != 0;
        // Folders, links, devices: no data of their own. A hard link of tar
        // is a regular entry that names an earlier one.
        if (archive_entry_filetype(header) != AE_IFREG || archive_entry_hardlink(header) != nullptr) continue;
        const char* name = archive_entry_pathname_utf8(header);
        if (name == nullptr) name = archive_entry_pathname(header);
        if (name == nullptr) continue;
        ArchiveEntryInfo entry;
        entry.path = name;
        const std::size_t slash = entry.path.rfind('/');
        entry.directory = slash == std::string::npos ? std::string() : entry.path.substr(0, slash);
        entry.fileName = slash == std::string::npos ? entry.path : entry.path.substr(slash + 1);
        if (entry.fileName.empty()) continue;
        entry.size = archive_entry_size_is_set(header) && archive_entry_size(header) > 0
                         ? static_cast<std::uint64_t>(archive_entry_size(header))
                         : 0;
        entry.encrypted = archive_entry_is_data_encrypted(header) != 0;
        return entry;
    }
}

ArchiveReader::Extraction ArchiveReader::extract(const ArchiveEntryInfo& entry, const FileTarget& target,
                                                 const ExtractionBounds& bounds) {
    if (entry.encrypted) return {Outcome::Encrypted, 0};
    archive* a = archive_.get();
    AtomicFile out(target);
    static const char kZeros[1 << 12] = {};
    for (;;) {
        if (bounds.stop && bounds.stop->load())
            throw ExtractionCut(ExtractionCut::Why::Stopped, entry.path + ": stopped");
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(a, &block, &size, &offset);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK)
            throw ArchiveEntryDamaged(entry.path + ": " + ErrorText(a, "cannot be read"), r == ARCHIVE_FATAL);
        // Blocks come in order; a gap is a hole of a sparse file, zeros.
        if (offset < 0 || static_cast<std::uint64_t>(offset) < out.size())
            throw ArchiveEntryDamaged(entry.path + ": its data blocks overlap", false);
        const std::uint64_t gap = static_cast<std::uint64_t>(offset) - out.size();
        if (gap > bounds.maxBytes - out.size() || size > bounds.maxBytes - out.size() - gap)
            throw ExtractionCut(ExtractionCut::Why::OutputLimit,
                                entry.path + ": the output limit of the document was reached");
        for (std::uint64_t left = gap; left > 0;) {
            const std::size_t n = left < sizeof kZeros ? static_cast<std::size_t>(left) : sizeof kZeros;
            out.write(kZeros, n);
            left -= n;
        }
        if (size > 0) out.write(block, size);
    }
    const std::uint64_t bytes = out.size();
    out.commit();
    return {Outcome::Written, bytes};
}

}  // namespace glimmer
