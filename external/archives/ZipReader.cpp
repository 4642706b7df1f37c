#include "ZipReader.h"

#include <cerrno>
#include <isa-l/igzip_lib.h>
#include <system_error>
#include <zip.h>

#include "AtomicFile.h"
#include "Crc32.h"
#include "PreadZipSource.h"
#include "ThreadScratch.h"

namespace glimmer {

namespace {

int DiscardArchive(zip* archive) {
    zip_discard(archive);
    return 0;
}

ZipOpenError OpenError(int code) {
    zip_error_t reason;
    zip_error_init_with_code(&reason, code);
    std::string message = zip_error_strerror(&reason);
    zip_error_fini(&reason);
    switch (code) {
        case ZIP_ER_NOENT:
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
            return ZipOpenError(ZipOpenError::Kind::Unreadable, message);
        case ZIP_ER_NOZIP:
            return ZipOpenError(ZipOpenError::Kind::NotZip, message);
        case ZIP_ER_INCONS:
            return ZipOpenError(ZipOpenError::Kind::Damaged,
                                message + ": entries overlap or contradict their headers");
        default:
            return ZipOpenError(ZipOpenError::Kind::Damaged, message);
    }
}

zip* OpenZip(const std::filesystem::path& archive, std::uint64_t length, int& code) {
    zip_source_t* source = OpenPreadZipSource(archive, length);
    if (!source) {
        code = errno == ENOENT ? ZIP_ER_NOENT : errno == EISDIR ? ZIP_ER_READ : ZIP_ER_OPEN;
        return nullptr;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip* opened = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (!opened) zip_source_free(source);
    return opened;
}

}  // namespace

ZipReader::ZipReader(const std::filesystem::path& archive)
    : archivePath_(archive), archive_(nullptr, DiscardArchive) {
    int code = 0;
    zip* opened = OpenZip(archive, UINT64_MAX, code);
    // Bytes after the end record (a byte added by a transfer, padding, a
    // signature) make libzip find no archive or an inconsistent one. The
    // archive before them is read as it is; the bytes after are no part of
    // it.
    if (!opened && (code == ZIP_ER_INCONS || code == ZIP_ER_NOZIP)) {
        if (const std::optional<std::uint64_t> end = ZipEndBeforeTrailingBytes(archive)) {
            int again = 0;
            opened = OpenZip(archive, *end, again);
            if (opened) trailingBytes_ = true;
        }
    }
    if (!opened) throw OpenError(code);
    archive_.reset(opened);

    const zip_int64_t count = zip_get_num_entries(opened, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(opened, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) != 0)
            continue;
        if (!(st.valid & ZIP_STAT_NAME) || st.name == nullptr) continue;
        ZipEntryInfo e;
        // A name is cut at its first NUL, as the stored bytes would be.
        e.path = std::string(st.name).substr(0, std::string(st.name).find('\0'));
        std::size_t slash = e.path.rfind('/');
        e.directory = slash == std::string::npos ? std::string() : e.path.substr(0, slash);
        e.fileName = slash == std::string::npos ? e.path : e.path.substr(slash + 1);
        if (e.fileName.empty()) continue;  // a folder entry
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        e.packedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        e.method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : 0;
        e.date = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
        e.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
        e.sizeAndCrcKnown = (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_CRC);
        e.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        e.index = static_cast<std::uint64_t>(i);
        entries_.push_back(std::move(e));
    }
}

ZipReader::~ZipReader() = default;

namespace {

// A stored entry is read straight into the file's buffer by one pread and
// written by one write per 256 KB; the buffer is one of the few the thread
// keeps (and hands to the digest's helper without a copy), so memory stays
// flat. Larger buffers save few calls and no time: the bytes no longer stay
// in the processor's cache between the read and the write.
constexpr std::size_t kCopyBuffer = 256 * 1024;
// The packed bytes of a deflated entry, read a piece at a time.
constexpr std::size_t kPackedBuffer = 256 * 1024;

std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// One inflater per thread, made once: it is tens of KB.
inflate_state& ThreadInflater() {
    thread_local const std::unique_ptr<inflate_state> state = std::make_unique<inflate_state>();
    return *state;
}

// The packed bytes of a stored or deflated entry, without libzip's own
// checks: libzip's reading goes through zlib 1.2, whose CRC-32 and inflation
// were most of the time of copying a package's pictures out. A deflated
// entry is read packed. libzip checks the CRC of any stored entry read whole,
// so a stored one is read as two ranges, its first byte and the rest, which
// it leaves unchecked as parts.
class PackedEntry {
public:
    PackedEntry(zip* archive, const ZipEntryInfo& entry) : entry_(entry) {
        if (entry.method == ZIP_CM_STORE) {
            if (entry.packedSize != entry.size) throw ZipEntryDamaged(entry.path + ": " + ZipErrorText(ZIP_ER_INCONS));
            if (entry.size > 0) openRange(archive, 0, 1);
            if (entry.size > 1) openRange(archive, 1, entry.size - 1);
            return;
        }
        file_ = zip_fopen_index(archive, entry.index, ZIP_FL_COMPRESSED);
        if (!file_) {
            zip_error_t* err = zip_get_error(archive);
            const std::string reason = zip_error_strerror(err);
            zip_error_clear(archive);
            throw ZipEntryDamaged(entry.path + ": " + reason);
        }
    }
    ~PackedEntry() {
        for (zip_source_t* source : ranges_) {
            zip_source_close(source);
            zip_source_free(source);
        }
        if (file_) zip_fclose(file_);
    }
    PackedEntry(const PackedEntry&) = delete;
    PackedEntry& operator=(const PackedEntry&) = delete;

    // Up to size bytes; 0 at the end.
    std::size_t read(char* into, std::size_t size) {
        if (file_) {
            const zip_int64_t n = zip_fread(file_, into, size);
            if (n < 0) throw ZipEntryDamaged(entry_.path + ": " + zip_file_strerror(file_));
            return static_cast<std::size_t>(n);
        }
        // The first byte and the rest fill one buffer: one write, as for a whole read.
        std::size_t got = 0;
        while (got < size && next_ < ranges_.size()) {
            const zip_int64_t n = zip_source_read(ranges_[next_], into + got, size - got);
            if (n < 0) throw ZipEntryDamaged(entry_.path + ": " + zip_error_strerror(zip_source_error(ranges_[next_])));
            if (n == 0)
                ++next_;
            else
                got += static_cast<std::size_t>(n);
        }
        return got;
    }

private:
    void openRange(zip* archive, std::uint64_t start, std::uint64_t length) {
        zip_source_t* source =
            zip_source_zip(archive, archive, entry_.index, 0, start, static_cast<zip_int64_t>(length));
        if (!source) {
            const std::string reason = zip_error_strerror(zip_get_error(archive));
            zip_error_clear(archive);
            throw ZipEntryDamaged(entry_.path + ": " + reason);
        }
        if (zip_source_open(source) != 0) {
            const std::string reason = zip_error_strerror(zip_source_error(source));
            zip_source_free(source);
            throw ZipEntryDamaged(entry_.path + ": " + reason);
        }
        ranges_.push_back(source);
    }

    const ZipEntryInfo& entry_;
    std::vector<zip_source_t*> ranges_;  // opened, read in turn
    std::size_t next_ = 0;
    zip_file_t* file_ = nullptr;
};

// Fills out from the entry's packed bytes, stored or deflated, checking its
// size and CRC as libzip would.
void CopyPacked(PackedEntry& in, const ZipEntryInfo& entry, AtomicFile& out, const ExtractionBounds& bounds) {
    auto damaged = [&](int code) { return ZipEntryDamaged(entry.path + ": " + ZipErrorText(code)); };
    auto read = [&](char* into, std::size_t size) { return in.read(into, size); };
    std::uint32_t crc = 0;
    inflate_state* state = nullptr;
    unsigned char* packed = nullptr;
    // An empty entry marked deflated may hold no packed byte at all.
    bool packedEnded = entry.packedSize == 0 && entry.size == 0;
    if (entry.method == ZIP_CM_DEFLATE && !packedEnded) {
        state = &ThreadInflater();
        isal_inflate_init(state);
        state->crc_flag = ISAL_GZIP_NO_HDR;  // the CRC-32 of the output, as ZIP keeps it
        packed = reinterpret_cast<unsigned char*>(ThreadScratch(ScratchSlot::PackedEntry, kPackedBuffer));
    }
    for (;;) {
        char* const buffer = out.buffer(kCopyBuffer);
        if (bounds.stop && bounds.stop->load())
            throw ZipExtractionCut(ZipExtractionCut::Why::Stopped, entry.path + ": stopped");
        std::size_t n = 0;
        if (!state) {
            n = packedEnded ? 0 : read(buffer, kCopyBuffer);
            crc = Crc32(crc, buffer, n);
        } else {
            state->next_out = reinterpret_cast<std::uint8_t*>(buffer);
            state->avail_out = kCopyBuffer;
            while (state->avail_out > 0 && state->block_state != ISAL_BLOCK_FINISH) {
                if (state->avail_in == 0 && !packedEnded) {
                    state->next_in = packed;
                    state->avail_in = static_cast<std::uint32_t>(read(reinterpret_cast<char*>(packed), kPackedBuffer));
                    packedEnded = state->avail_in == 0;
                }
                const std::uint32_t inBefore = state->avail_in, outBefore = state->avail_out;
                const int r = isal_inflate(state);
                if (r < 0 || r == ISAL_NEED_DICT) throw damaged(ZIP_ER_COMPRESSED_DATA);
                // The packed bytes ended before the deflated stream did.
                if (state->block_state != ISAL_BLOCK_FINISH && state->avail_in == inBefore &&
                    state->avail_out == outBefore && (packedEnded || inBefore > 0))
                    throw damaged(ZIP_ER_COMPRESSED_DATA);
            }
            n = kCopyBuffer - state->avail_out;
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::uint64_t>(n) > bounds.maxBytes)
            throw ZipExtractionCut(ZipExtractionCut::Why::OutputLimit,
                                   entry.path + ": the output limit of the document was reached");
        out.writeBuffer(n);
    }
    if (state) crc = state->crc;
    if (out.size() != entry.size) throw damaged(ZIP_ER_INCONS);
    if (crc != entry.crc) throw damaged(ZIP_ER_CRC);
}

}  // namespace

ZipReader::Extraction ZipReader::extract(const ZipEntryInfo& entry, const FileTarget& target,
                                         bool replace, const ExtractionBounds& bounds) {
    if (entry.encrypted) return {Outcome::Encrypted, 0};
    // Stored and deflated entries, nearly all there are, are read packed
    // and unpacked here; other methods go through libzip.
    if (entry.sizeAndCrcKnown && (entry.method == ZIP_CM_STORE || entry.method == ZIP_CM_DEFLATE)) {
        PackedEntry in(archive_.get(), entry);
        AtomicFile out(target);
        CopyPacked(in, entry, out, bounds);
        return commitExtraction(out, replace);
    }
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> in(zip_fopen_index(archive_.get(), entry.index, 0), zip_fclose);
    if (!in) {
        zip_error_t* err = zip_get_error(archive_.get());
        const int code = zip_error_code_zip(err);
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD) return {Outcome::Encrypted, 0};
        std::string reason = zip_error_strerror(err);
        zip_error_clear(archive_.get());
        throw ZipEntryDamaged(entry.path + ": " + reason);
    }
    AtomicFile out(target);
    for (;;) {
        char* const buffer = out.buffer(kCopyBuffer);
        if (bounds.stop && bounds.stop->load())
            throw ZipExtractionCut(ZipExtractionCut::Why::Stopped, entry.path + ": stopped");
        zip_int64_t n = zip_fread(in.get(), buffer, kCopyBuffer);
        if (n < 0) throw ZipEntryDamaged(entry.path + ": " + zip_file_strerror(in.get()));
        if (n == 0) break;
        if (out.size() + static_cast<std::uint64_t>(n) > bounds.maxBytes)
            throw ZipExtractionCut(ZipExtractionCut::Why::OutputLimit,
                                   entry.path + ": the output limit of the document was reached");
        out.writeBuffer(static_cast<std::size_t>(n));
    }
    return commitExtraction(out, replace);
}

ZipReader::Extraction ZipReader::commitExtraction(AtomicFile& out, bool replace) {
    const std::uint64_t bytes = out.size();
    if (replace) {
        out.commit();
        return {Outcome::Written, bytes};
    }
    if (!out.commitIfAbsent()) return {Outcome::Exists, 0};
    return {Outcome::Written, bytes};
}

std::unique_ptr<ZipEntryStream> ZipReader::open(const ZipEntryInfo& entry) {
    if (entry.encrypted) throw ZipEntryDamaged(entry.path + ": encrypted");
    zip_file_t* file = zip_fopen_index(archive_.get(), entry.index, 0);
    if (!file) {
        std::string reason = zip_error_strerror(zip_get_error(archive_.get()));
        zip_error_clear(archive_.get());
        throw ZipEntryDamaged(entry.path + ": " + reason);
    }
    return std::make_unique<ZipEntryStream>(file, entry.path);
}

std::string ZipReader::head(const ZipEntryInfo& entry, std::size_t n) {
    const std::unique_ptr<ZipEntryStream> stream = open(entry);
    std::string bytes(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        const std::size_t more = stream->read(bytes.data() + got, n - got);
        if (more == 0) break;
        got += more;
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace glimmer
