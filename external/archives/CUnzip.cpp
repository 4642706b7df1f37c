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

}  // namespace

CUnzip::CUnzip() = default;
CUnzip::~CUnzip() = default;

void CUnzip::setZipFile(const std::string& path) {
    zipFile_ = path;
    openError_.clear();
    entries_.clear();
    archive_.reset();
}

bool CUnzip::openArchive() {
    if (archive_) return true;
    if (zipFile_.empty()) return false;
    try {
        archive_ = std::make_unique<ZipReader>(zipFile_);
    } catch (const ZipOpenError& e) {
        openError_ = e.what();
        return false;
    }
    openError_.clear();
    return true;
}

std::int32_t CUnzip::Directory() {
    if (!openArchive()) return 0;
    for (const ZipEntryInfo& info : archive_->entries()) {
        ArchiveEntry e;
        e.info = info;
        e.ratio = info.size > 0 ? static_cast<std::int32_t>(info.packedSize * 100 / info.size) : 0;
        e.method = MethodName(info.method);
        entries_.push_back(std::move(e));
    }
    return 0;
}

const CUnzip::ArchiveEntry& CUnzip::entry(std::int32_t i) const {
    if (i < 1 || i > FileCount()) throw std::out_of_range("Subscript out of range");
    return entries_[static_cast<std::size_t>(i - 1)];
}

const std::string& CUnzip::Filename(std::int32_t i) const { return entry(i).info.fileName; }
const std::string& CUnzip::FileDirectory(std::int32_t i) const { return entry(i).info.directory; }
std::int64_t CUnzip::FileSize(std::int32_t i) const { return static_cast<std::int64_t>(entry(i).info.size); }
std::int64_t CUnzip::FilePackedSize(std::int32_t i) const {
    return static_cast<std::int64_t>(entry(i).info.packedSize);
}
std::int32_t CUnzip::FileCompressionRatio(std::int32_t i) const { return entry(i).ratio; }
std::time_t CUnzip::FileDate(std::int32_t i) const { return entry(i).info.date; }
std::uint32_t CUnzip::FileCRC(std::int32_t i) const { return entry(i).info.crc; }
const std::string& CUnzip::FileCompressionMethod(std::int32_t i) const { return entry(i).method; }
bool CUnzip::FileEncrypted(std::int32_t i) const { return entry(i).info.encrypted; }
bool CUnzip::FileSelected(std::int32_t i) const { return entry(i).selected; }
void CUnzip::setFileSelected(std::int32_t i, bool selected) {
    entry(i);
    entries_[static_cast<std::size_t>(i - 1)].selected = selected;
}

void CUnzip::notePasswordRequest() {
    passwordRequested_ = true;
    if (noticeGiven_) return;
    noticeGiven_ = true;
    if (passwordNotice_) passwordNotice_(kPasswordNotice);
}

CUnzip::ExtractOutcome CUnzip::ExtractEntryTo(std::int32_t i, const std::string& targetPath) {
    const ArchiveEntry& e = entry(i);
    if (!e.info.encrypted && !openArchive()) throw std::runtime_error("cannot open " + zipFile_);
    switch (archive_ ? archive_->extract(e.info, targetPath, overwriteExisting_).outcome
                     : ZipReader::Outcome::Encrypted) {
        case ZipReader::Outcome::Written: return ExtractOutcome::Written;
        case ZipReader::Outcome::Exists: return ExtractOutcome::Exists;
        case ZipReader::Outcome::Encrypted: break;
    }
    notePasswordRequest();
    return ExtractOutcome::Encrypted;
}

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
        std::string name = e.info.fileName;
        if (useFolderNames_ && !e.info.directory.empty()) name = e.info.directory + "/" + e.info.fileName;
        auto safe = useFolderNames_ ? SafeRelativePath(name)
                                    : (IsSafeFileName(name) ? std::optional<std::string>(name)
                                                            : std::nullopt);
        if (!safe) {
            trouble = true;
            continue;
        }
        std::filesystem::path target = std::filesystem::path(unzipFolder_) / *safe;
        try {
            if (useFolderNames_) std::filesystem::create_directories(target.parent_path());
            if (ExtractEntryTo(i, target.string()) != ExtractOutcome::Written) trouble = true;
        } catch (const std::exception&) {
            trouble = true;
        }
    }
    return trouble;
}

}  // namespace glimmer
