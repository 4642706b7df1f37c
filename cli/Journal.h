#pragma once
// The journal of a run (--journal FILE): the run's first record, then one
// line per finished document, each on disk (fdatasync) before the next, so
// that a crash, a SIGKILL or a power cut loses at most the documents in
// progress. A later run with --resume reads it and leaves out every
// document that ended, unless the document or the run's options changed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace glimmer::cli {

// A document as it was when read: its size and modification time.
struct DocumentStamp {
    bool known = false;  // false when it could not be looked at
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
};
DocumentStamp StampOf(const std::string& documentPath);

class JournalWriter {
public:
    // Opens FILE for appending (made when missing). Throws std::system_error.
    explicit JournalWriter(const std::string& path);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;
    // Appends one record (a line without its '\n') and waits until it is on
    // disk. Returns the error (0 when written); the line may then be cut.
    // Thread-safe: records of documents that end at the same moment share
    // one fdatasync, each caller returning only once its own is on disk, so
    // that no document counts as done before its record is safe.
    int Append(const std::string& record);

private:
    int fd_ = -1;
    std::mutex writing_;
    std::mutex syncing_;
    std::uint64_t written_ = 0;  // records written, under writing_
    std::uint64_t durable_ = 0;  // records on disk, under syncing_
    int error_ = 0;              // the first error, under syncing_
};

// What the journals of earlier runs say: per document, whether its last
// record ended it (a status other than "stopped"), as it was then and with
// which options. Kept as digests: about 60 bytes a document.
class ResumeSet {
public:
    // Reads a journal; a missing file is an empty one. Lines that are no
    // record (a line cut by a crash) are passed over and counted. Throws
    // std::system_error when the file is there and cannot be read.
    static ResumeSet Load(const std::string& path);
    // The last record of documentPath ended it, with this stamp and these
    // options (the run record's "options", as dumped).
    bool Ended(const std::string& documentPath, const DocumentStamp& stamp, const std::string& options) const;
    std::size_t UnreadLines() const { return unreadLines_; }

private:
    struct Key {
        std::uint64_t a, b;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const { return key.a ^ (key.b * 0x9e3779b97f4a7c15ULL); }
    };
    struct Last {
        bool ended = false;
        DocumentStamp stamp;
        std::uint64_t options = 0;
    };
    static Key KeyOf(const std::string& documentPath);
    std::unordered_map<Key, Last, KeyHash> last_;
    std::size_t unreadLines_ = 0;
};

}  // namespace glimmer::cli
