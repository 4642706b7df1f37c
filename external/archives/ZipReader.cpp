#include "ZipReader.h"

#include <cerrno>
#include <system_error>
#include <zip.h>

#include "AtomicFile.h"
#include "PreadZipSource.h"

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
        e.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        e.index = static_cast<std::uint64_t>(i);
        entries_.push_back(std::move(e));
    }
}

ZipReader::~ZipReader() = default;

ZipReader::Extraction ZipReader::extract(const ZipEntryInfo& entry, const FileTarget& target,
                                         bool replace, const ExtractionBounds& bounds) {
    if (entry.encrypted) return {Outcome::Encrypted, 0};
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> in(
        zip_fopen_index(archive_.get(), entry.index, 0), zip_fclose);
    if (!in) {
        zip_error_t* err = zip_get_error(archive_.get());
        const int code = zip_error_code_zip(err);
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD) return {Outcome::Encrypted, 0};
        std::string reason = zip_error_strerror(err);
        zip_error_clear(archive_.get());
        throw ZipEntryDamaged(entry.path + ": " + reason);
    }
    AtomicFile out(target);
    // A stored entry is read straight into the file's buffer by one pread
    // and written by one write per 256 KB; the buffer is one of the few the
    // thread keeps (and hands to the digest's helper without a copy), so
    // memory stays flat. Larger buffers save few calls and no time: the
    // bytes no longer stay in the processor's cache between the read and
    // the write.
    constexpr std::size_t kCopyBuffer = 256 * 1024;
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
