#include "ArchiveReader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "AtomicFile.h"
#include "Crc32.h"
#include "SevenZipHeader.h"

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

bool IsSevenZip(archive* a) { return (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_7ZIP; }

// A RAR 4 block: its type, flags, the size of its header, and the size of
// the data after it (the packed size, for a file).
struct RarBlock {
    unsigned type = 0;
    unsigned flags = 0;
    std::uint64_t headerSize = 0;
    std::uint64_t dataSize = 0;
    unsigned char head[40] = {};
};

bool ReadRarBlock(int fd, std::uint64_t at, RarBlock& block) {
    const ssize_t got = pread(fd, block.head, sizeof block.head, static_cast<off_t>(at));
    if (got < 7) return false;
    block.type = block.head[2];
    block.flags = block.head[3] | (block.head[4] << 8);
    block.headerSize = block.head[5] | (block.head[6] << 8);
    block.dataSize = 0;
    auto le32 = [&](int i) {
        return static_cast<std::uint64_t>(block.head[i] | (block.head[i + 1] << 8) | (block.head[i + 2] << 16) |
                                          (static_cast<std::uint32_t>(block.head[i + 3]) << 24));
    };
    if (block.headerSize < 7 || static_cast<std::uint64_t>(got) < 11) return block.headerSize >= 7;
    if ((block.flags & 0x8000) || block.type == 0x74) block.dataSize = le32(7);
    if (block.type == 0x74 && (block.flags & 0x100) && got >= 40) block.dataSize |= le32(32) << 32;
    return true;
}

}  // namespace

ArchiveReader::ArchiveReader(const std::filesystem::path& path, Formats formats)
    : path_(path), formats_(formats), archive_(nullptr, archive_read_free) {
    if (formats_ == Formats::ZipLocalHeaders) {
        open();
        return;
    }
    SevenZipHeader header = ReadSevenZipHeader(path_);
    if (header.overclaim)
        throw ArchiveDamaged(ArchiveDamaged::Kind::Refused, *header.overclaim);
    // What cannot be vetted is not given to libarchive.
    if (header.state == SevenZipHeader::State::Unreadable)
        throw ArchiveDamaged(ArchiveDamaged::Kind::Damaged, header.why);
    sharesBlockWithNext_ = std::move(header.sharesBlockWithNext);
    open();
}

void ArchiveReader::open() {
    archive_.reset(archive_read_new());
    if (!archive_) throw ArchiveDamaged(ArchiveDamaged::Kind::Unreadable, "out of memory");
    archive* a = archive_.get();
    if (formats_ == Formats::ZipLocalHeaders) {
        archive_read_support_format_zip_streamable(a);
    } else {
        // The comic-book formats only: ZIP goes to our ZIP reader. The
        // compression filters serve tar (the others compress inside): each
        // is built into libarchive here (none runs an outside program), and
        // a compressed file of another kind is still no archive of these.
        archive_read_support_format_rar(a);
        archive_read_support_format_rar5(a);
        archive_read_support_format_7zip(a);
        archive_read_support_format_tar(a);
        archive_read_support_filter_gzip(a);
        archive_read_support_filter_bzip2(a);
        archive_read_support_filter_xz(a);
        archive_read_support_filter_lzma(a);
        archive_read_support_filter_lzip(a);
        archive_read_support_filter_zstd(a);
        archive_read_support_filter_lz4(a);
    }
    if (archive_read_open_filename(a, path_.c_str(), 1 << 16) != ARCHIVE_OK) {
        const int error = archive_errno(a);
        const bool unreadable = error == ENOENT || error == EACCES || error == EISDIR || error == ENOTDIR;
        throw ArchiveDamaged(unreadable ? ArchiveDamaged::Kind::Unreadable : ArchiveDamaged::Kind::Damaged,
                             ErrorText(a, formats_ == Formats::ZipLocalHeaders ? "no ZIP entry can be read"
                                                                               : "not a RAR, 7z or tar archive"));
    }
    readThrough_ = formats_ == Formats::ZipLocalHeaders || archive_filter_count(a) > 1;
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

bool ArchiveReader::mustReadThrough() const {
    // When the header could not be read here, reading through is the safe way.
    const std::uint64_t index = headersRead_ - 1;
    return sharesBlockWithNext_.empty() || index >= sharesBlockWithNext_.size() || sharesBlockWithNext_[index];
}

void ArchiveReader::drain(const std::atomic<bool>* stop) {
    archive* a = archive_.get();
    for (;;) {
        if (stop && stop->load()) throw ExtractionCut(ExtractionCut::Why::Stopped, "stopped");
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(a, &block, &size, &offset);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK)
            throw ArchiveDamaged(ArchiveDamaged::Kind::Damaged, ErrorText(a, "the archive cannot be read"));
    }
    unread_ = false;
}

std::optional<ArchiveEntryInfo> ArchiveReader::next(const std::atomic<bool>* stop) {
    archive* a = archive_.get();
    int retries = 0;
    for (;;) {
        // libarchive's skip of 7z data inside a solid block loses the rest
        // of a large block and looks at no stop: read through instead.
        if (unread_ && (readThrough_ || (IsSevenZip(a) && mustReadThrough()))) {
            drain(stop);
        } else if (unread_ && headStarted_ && IsSevenZip(a) && reopenings_ < kReopenings) {
            // A 7z entry with a block of its own whose head was read: its
            // skip would decode the rest of the block. A fresh start passes
            // over it without decoding.
            ++reopenings_;
            if (!reopenPast(headersRead_))
                throw ArchiveDamaged(ArchiveDamaged::Kind::Damaged,
                                     ErrorText(archive_.get(), "the archive cannot be read"));
            a = archive_.get();
        }
        unread_ = false;
        headStarted_ = false;
        headBlocks_.clear();
        headEnded_ = false;
        archive_entry* header = nullptr;
        int r = archive_read_next_header(a, &header);
        if (r == ARCHIVE_EOF) return std::nullopt;
        if (r == ARCHIVE_RETRY && ++retries < kHeaderRetries) {
            // A header that fails its checksum: libarchive looks for the
            // next one, and what the damaged one held is lost.
            // Its data blocks fail as headers too; one damaged header counts once.
            if (retries == 1) ++passedOver_;
            continue;
        }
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
            // hidden along with the data. A ZIP's entry list never is: a
            // local header it could not read is damage, whatever flags its
            // broken bytes seem to hold.
            const bool zip = (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
            const bool encrypted = !zip && archive_read_has_encrypted_entries(a) > 0;
            throw ArchiveDamaged(encrypted ? ArchiveDamaged::Kind::Encrypted : ArchiveDamaged::Kind::Damaged,
                                 ErrorText(a, "the archive cannot be read"));
        }
        retries = 0;
        ++headersRead_;
        lastHeaderEncrypted_ = archive_entry_is_data_encrypted(header) != 0;
        unread_ = !lastHeaderEncrypted_ && archive_entry_filetype(header) == AE_IFREG;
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
        entry.sizeKnown = archive_entry_size_is_set(header) != 0;
        entry.size = entry.sizeKnown && archive_entry_size(header) > 0
                         ? static_cast<std::uint64_t>(archive_entry_size(header))
                         : 0;
        entry.encrypted = archive_entry_is_data_encrypted(header) != 0;
        return entry;
    }
}

std::string ArchiveReader::head(std::size_t n) {
    archive* a = archive_.get();
    auto assembled = [&] {
        std::string bytes;
        for (const Block& b : headBlocks_) {
            if (bytes.size() >= n) break;
            if (b.offset > bytes.size()) bytes.append(std::min<std::uint64_t>(b.offset, n) - bytes.size(), '\0');
            if (b.offset == bytes.size()) bytes.append(b.bytes, 0, n - bytes.size());
        }
        return bytes;
    };
    for (;;) {
        const std::uint64_t end = headBlocks_.empty() ? 0 : headBlocks_.back().offset + headBlocks_.back().bytes.size();
        if (end >= n || headEnded_ || !unread_) return assembled();
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        headStarted_ = true;
        const int r = archive_read_data_block(a, &block, &size, &offset);
        if (r == ARCHIVE_EOF) {
            // Read whole: nothing is left to pass over.
            headEnded_ = true;
            unread_ = false;
            continue;
        }
        if (r != ARCHIVE_OK) {
            unread_ = false;
            headBlocks_.clear();
            throw ArchiveEntryDamaged(ErrorText(a, "cannot be read"), r == ARCHIVE_FATAL);
        }
        if (offset < 0) {
            unread_ = false;
            headBlocks_.clear();
            throw ArchiveEntryDamaged("its data blocks overlap", false);
        }
        // A block that overlaps the ones before is kept for extract() to find and say.
        headBlocks_.push_back({static_cast<std::uint64_t>(offset), std::string(static_cast<const char*>(block), size)});
    }
}

ArchiveReader::Extraction ArchiveReader::extract(const ArchiveEntryInfo& entry, const FileTarget& target,
                                                 const ExtractionBounds& bounds) {
    if (entry.encrypted) return {Outcome::Encrypted, 0};
    archive* a = archive_.get();
    const std::optional<StoredCheck> check = storedRarCheck();
    AtomicFile out(target);
    static const char kZeros[1 << 12] = {};
    std::uint32_t crc = 0;
    // The blocks head() read come first, then the rest of the data.
    const std::vector<Block> kept = std::move(headBlocks_);
    headBlocks_.clear();
    std::size_t next = 0;
    for (;;) {
        if (bounds.stop && bounds.stop->load())
            throw ExtractionCut(ExtractionCut::Why::Stopped, entry.path + ": stopped");
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        if (next < kept.size()) {
            block = kept[next].bytes.data();
            size = kept[next].bytes.size();
            offset = static_cast<la_int64_t>(kept[next].offset);
            ++next;
        } else {
            const int r = headEnded_ ? ARCHIVE_EOF : archive_read_data_block(a, &block, &size, &offset);
            if (r == ARCHIVE_EOF) break;
            // After a read error the data is not read through again: libarchive
            // passes over what is left.
            if (r != ARCHIVE_OK) unread_ = false;
            if (r != ARCHIVE_OK)
                throw ArchiveEntryDamaged(entry.path + ": " + ErrorText(a, "cannot be read"), r == ARCHIVE_FATAL);
        }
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
            if (check) crc = Crc32(crc, kZeros, n);
            left -= n;
        }
        if (size > 0) out.write(block, size);
        if (check) crc = Crc32(crc, block, size);
    }
    unread_ = false;
    const std::uint64_t bytes = out.size();
    if (check && bytes != check->size)
        throw ArchiveEntryDamaged(entry.path + ": holds " + std::to_string(bytes) + " bytes where its header says " +
                                      std::to_string(check->size),
                                  false);
    if (check && crc != check->crc) throw ArchiveEntryDamaged(entry.path + ": its CRC does not match its data", false);
    out.commit();
    return {Outcome::Written, bytes};
}

std::optional<ArchiveReader::StoredCheck> ArchiveReader::storedRarCheck() {
    archive* a = archive_.get();
    const int format = archive_format(a);
    if (format != ARCHIVE_FORMAT_RAR && format != ARCHIVE_FORMAT_RAR_V5) return std::nullopt;
    const la_int64_t position = archive_read_header_position(a);
    if (position < 0) return std::nullopt;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // The header read last began here: the archive's own headers and
    // service headers may come before the file's.
    const std::uint64_t at = static_cast<std::uint64_t>(position);
    const std::optional<StoredCheck> check = format == ARCHIVE_FORMAT_RAR ? rar4Check(fd, at) : rar5Check(fd, at);
    ::close(fd);
    return check;
}

std::optional<ArchiveReader::StoredCheck> ArchiveReader::rar4Check(int fd, std::uint64_t at) {
    for (int i = 0; i < 64; ++i) {
        RarBlock block;
        if (!ReadRarBlock(fd, at, block)) return std::nullopt;
        if (block.type == 0x74) {
            constexpr unsigned kStored = 0x30;
            constexpr unsigned kSplit = 0x01 | 0x02;  // continued from or in another volume
            if (block.headerSize < 32 || block.head[25] != kStored || (block.flags & kSplit) != 0)
                return std::nullopt;
            StoredCheck c;
            c.size = block.head[11] | (block.head[12] << 8) | (block.head[13] << 16) |
                     (static_cast<std::uint64_t>(block.head[14]) << 24);
            if (block.flags & 0x100)
                c.size |= static_cast<std::uint64_t>(block.head[36] | (block.head[37] << 8) | (block.head[38] << 16) |
                                                     (static_cast<std::uint32_t>(block.head[39]) << 24))
                          << 32;
            c.crc = block.head[16] | (block.head[17] << 8) | (block.head[18] << 16) |
                    (static_cast<std::uint32_t>(block.head[19]) << 24);
            return c;
        }
        at += block.headerSize + block.dataSize;
    }
    return std::nullopt;
}

std::optional<ArchiveReader::StoredCheck> ArchiveReader::rar5Check(int fd, std::uint64_t at) {
    static const unsigned char kSignature[8] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
    unsigned char head[16];
    if (pread(fd, head, sizeof kSignature, static_cast<off_t>(at)) == sizeof kSignature &&
        std::memcmp(head, kSignature, sizeof kSignature) == 0)
        at += sizeof kSignature;
    for (int i = 0; i < 64; ++i) {
        // A header: its CRC32, its size, then the fields, numbers in 7-bit groups.
        const ssize_t got = pread(fd, head, sizeof head, static_cast<off_t>(at));
        if (got < 6) return std::nullopt;
        std::size_t p = 4;
        std::uint64_t size = 0;
        for (int shift = 0; p < static_cast<std::size_t>(got) && shift < 21; shift += 7) {
            size |= static_cast<std::uint64_t>(head[p] & 0x7F) << shift;
            if ((head[p++] & 0x80) == 0) break;
        }
        if (size == 0 || size > (2u << 20)) return std::nullopt;
        std::vector<unsigned char> body(static_cast<std::size_t>(size));
        if (pread(fd, body.data(), body.size(), static_cast<off_t>(at + p)) != static_cast<ssize_t>(body.size()))
            return std::nullopt;
        std::size_t q = 0;
        bool ok = true;
        auto number = [&]() {
            std::uint64_t value = 0;
            for (int shift = 0; shift < 64; shift += 7) {
                if (q >= body.size()) break;
                value |= static_cast<std::uint64_t>(body[q] & 0x7F) << shift;
                if ((body[q++] & 0x80) == 0) return value;
            }
            ok = false;
            return value;
        };
        auto le32 = [&]() {
            if (q + 4 > body.size()) {
                ok = false;
                return std::uint32_t{0};
            }
            const std::uint32_t v = body[q] | (body[q + 1] << 8) | (body[q + 2] << 16) |
                                    (static_cast<std::uint32_t>(body[q + 3]) << 24);
            q += 4;
            return v;
        };
        const std::uint64_t type = number();
        const std::uint64_t flags = number();
        if (flags & 0x01) number();  // the size of the extra area
        const std::uint64_t data = (flags & 0x02) ? number() : 0;
        if (!ok) return std::nullopt;
        if (type == 2) {
            constexpr std::uint64_t kSplit = 0x08 | 0x10;  // continued from or in another volume
            const std::uint64_t fileFlags = number();
            const std::uint64_t unpacked = number();
            number();  // attributes
            if (fileFlags & 0x02) le32();  // modification time
            const bool hasCrc = (fileFlags & 0x04) != 0;
            const std::uint32_t crc = hasCrc ? le32() : 0;
            const std::uint64_t method = (number() >> 7) & 7;
            // Only the size is checked when the header gives no CRC32 (a
            // BLAKE2 hash in the extra area is left to libarchive).
            if (!ok || !hasCrc || method != 0 || (flags & kSplit) != 0 || (fileFlags & 0x08) != 0)
                return std::nullopt;
            StoredCheck c;
            c.size = unpacked;
            c.crc = crc;
            return c;
        }
        if (type == 5) return std::nullopt;  // the end of the archive
        at += p + size + data;
    }
    return std::nullopt;
}

}  // namespace glimmer
