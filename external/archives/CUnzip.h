#pragma once
// The archive reader with the window's interface (an entry table with
// selection flags, an unzip folder and overwrite switch), over ZipReader. The
// engine's routes use ZipReader directly; this facade serves the wizard's
// contract and its tests.
//
// Listing keeps the archive's own order and skips folder entries; every entry
// is cut at its last '/' into a directory and a bare name. Extraction streams
// each entry through a temporary file, so memory stays flat whatever the size
// of an entry and no half-written file ever carries a final name. Encrypted
// entries are never extracted: the first one met in a call raises the
// password notice once and sets PasswordRequested.
//
// One reader serves one job on one thread; readers of different jobs share
// nothing, so jobs may run at once.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZipReader.h"


namespace glimmer {

inline constexpr const char* kPasswordNotice = "Password protected documents are not yet supported...";

class CUnzip {
public:
    CUnzip();
    ~CUnzip();
    CUnzip(const CUnzip&) = delete;
    CUnzip& operator=(const CUnzip&) = delete;

    // Setting the archive path empties the entry table.
    const std::string& ZipFile() const { return zipFile_; }
    void setZipFile(const std::string& path);

    const std::string& UnzipFolder() const { return unzipFolder_; }
    void setUnzipFolder(const std::string& folder) { unzipFolder_ = folder; }

    // While false, entries are written flat into UnzipFolder under their bare
    // names; while true, their stored folders are recreated (names that
    // would leave UnzipFolder are skipped).
    bool UseFolderNames() const { return useFolderNames_; }
    void setUseFolderNames(bool value) { useFolderNames_ = value; }
    // Replace existing files silently; while false an existing file is kept.
    bool OverwriteExisting() const { return overwriteExisting_; }
    void setOverwriteExisting(bool value) { overwriteExisting_ = value; }

    // Called with kPasswordNotice the first time an encrypted entry is met
    // during one Unzip() or ExtractEntryTo() call sequence of this reader.
    void setPasswordNoticeHandler(std::function<void(const std::string&)> handler) {
        passwordNotice_ = std::move(handler);
    }
    bool PasswordRequested() const { return passwordRequested_; }
    void setPasswordRequested(bool value) { passwordRequested_ = value; }

    // Appends every file entry of the archive to the table, in archive order.
    // A file that is missing or not a readable archive adds nothing. Always 0.
    std::int32_t Directory();
    // Why the archive could not be opened, as libzip says it; empty when it
    // was opened (or never tried).
    const std::string& OpenError() const { return openError_; }

    // Extracts the selected entries into UnzipFolder (created when missing).
    // Returns false without doing anything when ZipFile is empty; otherwise
    // true when anything went wrong (an encrypted, damaged or unwritable
    // entry; the others are still extracted) and false on full success.
    bool Unzip();

    std::int32_t FileCount() const { return static_cast<std::int32_t>(entries_.size()); }

    // Per-entry getters, 1-based; an index outside 1..FileCount() throws
    // std::out_of_range ("Subscript out of range").
    const std::string& Filename(std::int32_t i) const;
    const std::string& FileDirectory(std::int32_t i) const;  // '/' separated, "" at the root
    std::int64_t FileSize(std::int32_t i) const;
    std::int64_t FilePackedSize(std::int32_t i) const;
    std::int32_t FileCompressionRatio(std::int32_t i) const;  // whole percent of packed/size
    std::time_t FileDate(std::int32_t i) const;
    std::uint32_t FileCRC(std::int32_t i) const;
    const std::string& FileCompressionMethod(std::int32_t i) const;
    bool FileEncrypted(std::int32_t i) const;
    bool FileSelected(std::int32_t i) const;
    void setFileSelected(std::int32_t i, bool selected);

    enum class ExtractOutcome { Written, Encrypted, Exists };
    // Streams entry i into targetPath through a temporary file in the
    // target's folder (which must exist). Encrypted: nothing written, the
    // password notice given as for Unzip(). Exists: OverwriteExisting is
    // false and something of that name is there. Throws std::runtime_error
    // (or std::system_error) when the entry cannot be read (damaged data, a
    // CRC mismatch) or the file cannot be written; nothing is left behind.
    ExtractOutcome ExtractEntryTo(std::int32_t i, const std::string& targetPath);

private:
    struct ArchiveEntry {
        ZipEntryInfo info;
        std::int32_t ratio = 0;
        std::string method;
        bool selected = true;
    };
    const ArchiveEntry& entry(std::int32_t i) const;
    bool openArchive();
    void notePasswordRequest();

    std::string zipFile_;
    std::string openError_;
    std::string unzipFolder_;
    bool useFolderNames_ = false;
    bool overwriteExisting_ = false;
    bool passwordRequested_ = false;
    bool noticeGiven_ = false;
    std::function<void(const std::string&)> passwordNotice_;
    std::vector<ArchiveEntry> entries_;
    std::unique_ptr<ZipReader> archive_;
};

}  // namespace glimmer
