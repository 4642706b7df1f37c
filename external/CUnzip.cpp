/*
 * Lists the files of a ZIP archive through libzip and writes the selected ones below a target
 * folder. The path is set first, then Directory() fills entries_, and the accessors and Unzip()
 * work on that list by numbers that start at 1. Unzip() does not build the list itself, so
 * Directory() has to run before it. Listing and extraction share one archive handle, opened on
 * first need and dropped when the path changes.
 */
#include "CUnzip.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <zip.h>

#include "AtomicFile.h"
#include "SafeName.h"

namespace glimmer {

namespace {

std::string MethodName(std::uint16_t method) {
    switch (method) {
        case ZIP_CM_STORE: return "Stored";
        case ZIP_CM_DEFLATE: return "Deflated";
        case ZIP_CM_DEFLATE64: return "Deflate64";
        case ZIP_CM_BZIP2: return "BZip2";
        case ZIP_CM_LZMA: return "LZMA";
        case ZIP_CM_XZ: return "XZ";
        default: return "Method " + std::to_string(method);
    }
}

// zip_discard closes the archive without writing anything back and reports nothing, so the 0 is
// only there to give the deleter a result.
int DiscardArchive(zip* archive) {
    zip_discard(archive);
    return 0;
}

}  // namespace

CUnzip::CUnzip() : archive_(nullptr, DiscardArchive) {}
CUnzip::~CUnzip() = default;

// The list and its selection marks belong to the old path and go with it; Directory() must run
// again for the new one.
void CUnzip::setZipFile(const std::string& path) {
    zipFile_ = path;
    openError_.clear();
    entries_.clear();
    archive_.reset();
}

// A handle that is already open is kept. After a failure archive_ stays null, so the next call
// tries again.
bool CUnzip::openArchive() {
    if (archive_) return true;
    if (zipFile_.empty()) return false;
    int error = 0;
    zip* archive = zip_open(zipFile_.c_str(), ZIP_RDONLY, &error);
    if (!archive) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        // The text belongs to the zip_error_t, so it is copied before zip_error_fini frees it.
        openError_ = zip_error_strerror(&reason);
        zip_error_fini(&reason);
        return false;
    }
    openError_.clear();
    archive_.reset(archive);
    return true;
}

// Returns 0 even when the archive cannot be opened; the reason is then found in openError_.
std::int32_t CUnzip::Directory() {
    if (!openArchive()) return 0;
    zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) != 0)
            continue;
        if (!(st.valid & ZIP_STAT_NAME) || st.name == nullptr) continue;
        std::string stored = st.name;
        // A name is cut at its first NUL, as the stored bytes would be.
        stored = stored.substr(0, stored.find('\0'));
        ArchiveEntry e;
        // "a/b/c.txt" splits into "a/b" and "c.txt"; "a/b/" leaves an empty file name and is
        // dropped below.
        std::size_t slash = stored.rfind('/');
        if (slash == std::string::npos) {
            e.fileName = stored;
        } else {
            e.directory = stored.substr(0, slash);
            e.fileName = stored.substr(slash + 1);
        }
        if (e.fileName.empty()) continue;  // a folder entry
        e.size = (st.valid & ZIP_STAT_SIZE) ? static_cast<std::int64_t>(st.size) : 0;
        e.packedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? static_cast<std::int64_t>(st.comp_size) : 0;
        // Packed size as a whole percentage of the full size, rounded down: 333 of 1000 bytes
        // gives 33. An empty or unknown size gives 0 instead of a division by zero.
        e.ratio = e.size > 0 ? static_cast<std::int32_t>(e.packedSize * 100 / e.size) : 0;
        e.method = (st.valid & ZIP_STAT_COMP_METHOD) ? MethodName(st.comp_method) : std::string();
        e.date = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
        e.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
        e.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        // Skipped entries make the list number differ from libzip's index: after two folder
        // entries, the first file is number 1 here but index 2 there.
        e.index = static_cast<std::uint64_t>(i);
        entries_.push_back(std::move(e));
    }
    return 0;
}

const CUnzip::ArchiveEntry& CUnzip::entry(std::int32_t i) const {
    if (i < 1 || i > FileCount()) throw std::out_of_range("Subscript out of range");
    return entries_[static_cast<std::size_t>(i - 1)];
}

const std::string& CUnzip::Filename(std::int32_t i) const { return entry(i).fileName; }
const std::string& CUnzip::FileDirectory(std::int32_t i) const { return entry(i).directory; }
std::int64_t CUnzip::FileSize(std::int32_t i) const { return entry(i).size; }
std::int64_t CUnzip::FilePackedSize(std::int32_t i) const { return entry(i).packedSize; }
std::int32_t CUnzip::FileCompressionRatio(std::int32_t i) const { return entry(i).ratio; }
std::time_t CUnzip::FileDate(std::int32_t i) const { return entry(i).date; }
std::uint32_t CUnzip::FileCRC(std::int32_t i) const { return entry(i).crc; }
const std::string& CUnzip::FileCompressionMethod(std::int32_t i) const { return entry(i).method; }
bool CUnzip::FileEncrypted(std::int32_t i) const { return entry(i).encrypted; }
bool CUnzip::FileSelected(std::int32_t i) const { return entry(i).selected; }
void CUnzip::setFileSelected(std::int32_t i, bool selected) {
    // Called only for its range check, which throws before the subscript below is used.
    entry(i);
    entries_[static_cast<std::size_t>(i - 1)].selected = selected;
}

void CUnzip::notePasswordRequest() {
    passwordRequested_ = true;
    if (noticeGiven_) return;
    // Set before the callback runs, so the notice is given once until Unzip() starts a new run.
    noticeGiven_ = true;
    if (passwordNotice_) passwordNotice_(kPasswordNotice);
}

// Encrypted and existing files are reported as outcomes, while read failures throw. The target
// path is used as given: checking the entry's name is left to the caller, as Unzip() does.
CUnzip::ExtractOutcome CUnzip::ExtractEntryTo(std::int32_t i, const std::string& targetPath) {
    const ArchiveEntry& e = entry(i);
    if (e.encrypted) {
        notePasswordRequest();
        return ExtractOutcome::Encrypted;
    }
    if (!openArchive()) throw std::runtime_error("cannot open " + zipFile_);
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> in(
        zip_fopen_index(archive_.get(), e.index, 0), zip_fclose);
    if (!in) {
        const zip_error_t* err = zip_get_error(archive_.get());
        // The listing may not have marked the entry as encrypted, so a password error on opening
        // leads to the same outcome.
        if (zip_error_code_zip(err) == ZIP_ER_NOPASSWD || zip_error_code_zip(err) == ZIP_ER_WRONGPASSWD) {
            notePasswordRequest();
            return ExtractOutcome::Encrypted;
        }
        throw std::runtime_error("cannot read " + e.fileName + " in " + zipFile_ + ": " +
                                 zip_error_strerror(zip_get_error(archive_.get())));
    }
    AtomicFile out(targetPath);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        // Read until 0, not just up to the listed size: libzip compares the CRC at the end of the
        // data and reports a mismatch as a negative result. The throw then comes before either
        // commit.
        zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
        if (n < 0)
            throw std::runtime_error("damaged entry " + e.fileName + " in " + zipFile_ + ": " +
                                     zip_file_strerror(in.get()));
        if (n == 0) break;
        out.write(buffer.data(), static_cast<std::size_t>(n));
    }
    if (overwriteExisting_) {
        out.commit();
        return ExtractOutcome::Written;
    }
    return out.commitIfAbsent() ? ExtractOutcome::Written : ExtractOutcome::Exists;
}

// Returns true when something went wrong, and false when every selected entry was written or no
// path is set. A failed entry does not stop the ones after it.
bool CUnzip::Unzip() {
    if (zipFile_.empty()) return false;
    noticeGiven_ = false;
    bool trouble = false;
    if (!openArchive()) return true;
    std::error_code ec;
    std::filesystem::create_directories(unzipFolder_, ec);
    if (ec) return true;
    for (std::int32_t i = 1; i <= FileCount(); ++i) {
        const ArchiveEntry& e = entries_[static_cast<std::size_t>(i - 1)];
        if (!e.selected) continue;
        std::string name = e.fileName;
        if (useFolderNames_ && !e.directory.empty()) name = e.directory + "/" + e.fileName;
        // Without folder names only the bare file name is used, so "a/x.txt" and "b/x.txt" share
        // one target, and overwriteExisting_ decides whether the second replaces the first or
        // counts as trouble.
        auto safe = useFolderNames_ ? SafeRelativePath(name)
                                    : (IsSafeFileName(name) ? std::optional<std::string>(name)
                                                            : std::nullopt);
        if (!safe) {
            trouble = true;
            continue;
        }
        std::filesystem::path target = std::filesystem::path(unzipFolder_) / *safe;
        try {
            // This overload throws, so a folder that cannot be made costs only this entry. Without
            // folder names the target lies directly in unzipFolder_, which was made above.
            if (useFolderNames_) std::filesystem::create_directories(target.parent_path());
            if (ExtractEntryTo(i, target.string()) != ExtractOutcome::Written) trouble = true;
        } catch (const std::exception&) {
            trouble = true;
        }
    }
    return trouble;
}

}  // namespace glimmer
