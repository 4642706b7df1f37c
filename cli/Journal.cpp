/*
 * Keeps a line-by-line log of finished documents and reads it back to tell which of them need no
 * second reading. Append may be called from several threads: writing_ keeps lines whole, syncing_
 * admits one flush at a time, and the counters written_ and durable_ tell a caller whether
 * another's flush already covered its line. Load folds the lines, in file order, into one entry
 * per path, and Ended compares that entry with a stamp such as StampOf makes and with the options.
 */
#include "Journal.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace glimmer::cli {

namespace {

// The journal holds the texts themselves, and digests are made anew from them on loading, so
// std::hash need not give the same values in another build.
std::uint64_t Digest(const std::string& text) { return std::hash<std::string>{}(text); }

// "636166ff" -> "caf\xff"; nothing when it is no hexadecimal text.
std::optional<std::string> FromHex(const std::string& hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        // Only lower-case digits count: "c3" gives 12 * 16 + 3 = 195, while "C3" is refused.
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]), low = digit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

}  // namespace

DocumentStamp StampOf(const std::string& documentPath) {
    DocumentStamp stamp;
    struct stat st {};
    // The stamp returned here has known false, which Ended never accepts as a match.
    if (::stat(documentPath.c_str(), &st) != 0) return stamp;
    stamp.known = true;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

JournalWriter::JournalWriter(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot open the journal " + path);
    // A record cut by a crash gets its line ended, so that the next record
    // starts a line of its own.
    const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (reader >= 0) {
        // Starting from a line feed means that an empty file, or one whose last byte cannot be
        // read, gets nothing added. The second descriptor is needed because fd_ is open for
        // writing only.
        char last = '\n';
        const off_t size = ::lseek(reader, 0, SEEK_END);
        if (size > 0 && ::pread(reader, &last, 1, size - 1) == 1 && last != '\n') (void)!::write(fd_, "\n", 1);
        ::close(reader);
    }
}

JournalWriter::~JournalWriter() {
    if (fd_ >= 0) ::close(fd_);
}

int JournalWriter::Append(const std::string& record) {
    std::string line = record + '\n';
    std::uint64_t mine = 0;
    {
        std::lock_guard<std::mutex> lock(writing_);
        const char* data = line.data();
        std::size_t left = line.size();
        while (left > 0) {
            const ssize_t written = ::write(fd_, data, left);
            if (written < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        // The record's place in the order of writing, compared with durable_ below. writing_ is
        // released before syncing_ is taken, so other threads can add lines while a flush runs.
        mine = ++written_;
    }
    std::lock_guard<std::mutex> lock(syncing_);
    // If records 5, 6 and 7 were written before the caller of 5 took its count, its flush sets
    // durable_ to 7, and the callers of 6 and 7 return here without one of their own.
    if (durable_ >= mine) return error_;
    // Everything written so far goes to disk with this one call.
    std::uint64_t upTo = 0;
    {
        // The count is taken before the flush: a line written during it may have missed it and
        // must not be counted as covered.
        std::lock_guard<std::mutex> writing(writing_);
        upTo = written_;
    }
    // EINVAL means that the descriptor's kind of file cannot be synchronised, such as a pipe, and
    // is not held against the record. Any other error stays in error_ and is returned to every
    // caller that gets this far from then on.
    if (::fdatasync(fd_) != 0 && errno != EINVAL && error_ == 0) error_ = errno;
    durable_ = upTo;
    return error_;
}

ResumeSet::Key ResumeSet::KeyOf(const std::string& documentPath) {
    // Two digests of different texts make it far less likely that two paths share a key than one
    // 64-bit value would.
    return Key{Digest(documentPath), Digest(documentPath + '\x01')};
}

ResumeSet ResumeSet::Load(const std::string& path) {
    ResumeSet set;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) return set;
        throw std::system_error(errno, std::generic_category(), "cannot read the journal " + path);
    }
    // Belongs to the latest run record and applies to the document records after it, since one
    // file may hold several runs.
    std::uint64_t options = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // With exceptions turned off, a line that does not parse comes back as a discarded value
        // and the loop goes on.
        const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        if (record.is_discarded() || !record.is_object() || !record.contains("record")) {
            ++set.unreadLines_;
            continue;
        }
        const std::string kind = record.value("record", "");
        if (kind == "run") {
            options = Digest(record.contains("options") ? record["options"].dump() : std::string());
            continue;
        }
        if (kind != "document") continue;
        std::optional<std::string> documentPath;
        // path_bytes goes before path. When its text is not valid hexadecimal, path is not tried
        // instead, and the line counts as unread.
        if (record.contains("path_bytes") && record["path_bytes"].is_string())
            documentPath = FromHex(record["path_bytes"].get<std::string>());
        else if (record.contains("path") && record["path"].is_string())
            documentPath = record["path"].get<std::string>();
        if (!documentPath || !record.contains("status") || !record["status"].is_string() ||
            !record.contains("size") || !record.contains("mtime_ns")) {
            ++set.unreadLines_;
            continue;
        }
        Last last;
        last.ended = record["status"].get<std::string>() != "stopped";
        // A size or time that is not a number, such as null, still makes a valid record, but one
        // with an unknown stamp.
        last.stamp.known = record["size"].is_number_unsigned() && record["mtime_ns"].is_number_integer();
        if (last.stamp.known) {
            last.stamp.size = record["size"].get<std::uint64_t>();
            last.stamp.mtimeNs = record["mtime_ns"].get<std::int64_t>();
        }
        last.options = options;
        // A later record replaces an earlier one: a document that ended in one run and was
        // "stopped" in the next no longer counts as ended.
        set.last_[KeyOf(*documentPath)] = last;
    }
    return set;
}

bool ResumeSet::Ended(const std::string& documentPath, const DocumentStamp& stamp, const std::string& options) const {
    const auto it = last_.find(KeyOf(documentPath));
    if (it == last_.end() || !it->second.ended) return false;
    const Last& last = it->second;
    // An unknown stamp on either side is no match, so in doubt the document is not reported as
    // ended.
    return stamp.known && last.stamp.known && last.stamp.size == stamp.size && last.stamp.mtimeNs == stamp.mtimeNs &&
           last.options == Digest(options);
}

}  // namespace glimmer::cli
