/*
 * Computes SHA-256 digests as lower-case hex, on the calling thread or on a helper thread beside
 * it, and writes and parses checksum lines. AsideSha256 queues blocks on the DigestHelper of the
 * thread that built it; the helper feeds them to the Sha256 in order, and finish() returns a
 * PendingSha256 whose get() waits for the text. Buffers circulate: Block() lends one, update()
 * queues it, and the helper keeps it as a spare after hashing. An AsideSha256 takes no more bytes
 * after finish().
 */
#include "Sha256.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <openssl/evp.h>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace glimmer {

namespace {

// Fetched once: OpenSSL 3 otherwise looks the algorithm up in its provider
// store, under a lock all threads share, at every digest started, which
// costs more than hashing a small picture.
const EVP_MD* Sha256Algorithm() {
    static const EVP_MD* const algorithm = [] {
        const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
        // If the fetch fails, the library's built-in handle is used instead.
        return fetched ? fetched : EVP_sha256();
    }();
    return algorithm;
}

}  // namespace

void Sha256::Free::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    if (!context_) throw std::runtime_error("cannot start a SHA-256 digest");
    restart();
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::restart() {
    if (EVP_DigestInit_ex(context_.get(), Sha256Algorithm(), nullptr) != 1)
        throw std::runtime_error("cannot start a SHA-256 digest");
}

void Sha256::update(const void* data, std::size_t size) {
    // An empty piece never reaches OpenSSL, so data may be null when size is 0.
    if (size > 0 && EVP_DigestUpdate(context_.get(), data, size) != 1)
        throw std::runtime_error("cannot compute a SHA-256 digest");
}

std::string Sha256::hexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest, &length) != 1)
        throw std::runtime_error("cannot compute a SHA-256 digest");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    // Each byte gives two digits, high half first: 0xA3 becomes "a3", and the 32 bytes of a digest
    // become 64 characters.
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0xF];
    }
    // A finalised context takes no more data until it is initialised again; restarting here lets
    // the same object hash the next message.
    restart();
    return text;
}

// Blocks until set() has run. The reference points into this object, so the caller must keep the
// object alive while using the text.
const std::string& PendingSha256::get() {
    std::unique_lock<std::mutex> lock(mutex_);
    known_.wait(lock, [this] { return ready_; });
    return hex_;
}

void PendingSha256::set(std::string hex) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hex_ = std::move(hex);
        ready_ = true;
    }
    // Every waiter is woken, as several threads may be waiting for the same digest.
    known_.notify_all();
}

// The helper of one thread: takes blocks (or the end of a digest) in the
// order they were given. A block failed to hash leaves the digest "".
class DigestHelper {
public:
    DigestHelper() : thread_([this] { Loop(); }) {}
    ~DigestHelper() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        // The helper empties its queue before it quits, so join() waits for all queued hashing and
        // no PendingSha256 already queued is left without an answer.
        work_.notify_one();
        thread_.join();
    }
    DigestHelper(const DigestHelper&) = delete;
    DigestHelper& operator=(const DigestHelper&) = delete;

    std::vector<char> Block(std::size_t size) {
        std::vector<char> block;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // This wait is what slows a writer that outruns the hashing. The new block is not
            // counted yet, so the queue may pass the limit by that block's size.
            room_.wait(lock, [this] { return queuedBytes_ < kMaxQueuedBytes; });
            if (!spare_.empty()) {
                block = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        block.resize(size);
        return block;
    }
    void Recycle(std::vector<char>&& block) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (block.capacity() > 0 && spare_.size() < kSpareBlocks) spare_.push_back(std::move(block));
    }
    void Update(const std::shared_ptr<Sha256>& digest, const void* data, std::size_t size) {
        // Asking for size 0 still waits for room and may return a spare buffer, whose capacity the
        // copy then reuses.
        std::vector<char> block = Block(0);
        block.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
        Update(digest, std::move(block));
    }
    void Update(const std::shared_ptr<Sha256>& digest, std::vector<char>&& block) {
        Post(Job{digest, std::move(block), nullptr});
    }
    void Finish(const std::shared_ptr<Sha256>& digest, std::shared_ptr<PendingSha256> result) {
        Post(Job{digest, {}, std::move(result)});
    }
    // Drops a digest no one will ask for, after the blocks queued for it.
    void Drop(std::shared_ptr<Sha256> digest) { Post(Job{std::move(digest), {}, nullptr}); }

private:
    // A copy per queued block: at most this much memory per writing thread.
    static constexpr std::size_t kMaxQueuedBytes = 2 << 20;
    static constexpr std::size_t kSpareBlocks = 12;
    struct Job {
        std::shared_ptr<Sha256> digest;
        std::vector<char> block;                 // bytes to add, or none
        std::shared_ptr<PendingSha256> result;   // with no bytes: the end of the digest
    };
    void Post(Job job) {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queuedBytes_ += job.block.size();
            // The helper needs a wake-up only while it waits. It sets idle_ under this mutex and
            // looks at the queue before sleeping, so a job posted while it is busy is found
            // without a notification.
            wake = idle_;
            queue_.push_back(std::move(job));
        }
        if (wake) work_.notify_one();
    }
    void Loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            idle_ = true;
            work_.wait(lock, [this] { return quit_ || !queue_.empty(); });
            idle_ = false;
            // The wait ends with an empty queue only when quit_ is set; with jobs left, the loop
            // goes on even after quit_.
            if (queue_.empty()) return;
            Job job = std::move(queue_.front());
            queue_.pop_front();
            // Hashing runs without the lock, so the writing thread can queue further blocks
            // meanwhile.
            lock.unlock();
            std::string hex;
            bool ok = true;
            try {
                if (!job.block.empty())
                    job.digest->update(job.block.data(), job.block.size());
                else if (job.result)
                    hex = job.digest->hexDigest();
            } catch (const std::runtime_error&) {
                ok = false;  // the digest stays unknown: ""
            }
            if (job.result) job.result->set(ok ? std::move(hex) : std::string());
            const std::size_t size = job.block.size();
            // Releasing the reference before locking again means that, if it was the last one, the
            // digest is freed outside the mutex. This is all a job from Drop() does.
            job.digest.reset();
            lock.lock();
            // Bytes count as queued until they are hashed, not just until their job is taken, so
            // the block in work is part of the limit.
            queuedBytes_ -= size;
            if (size > 0 && spare_.size() < kSpareBlocks) spare_.push_back(std::move(job.block));
            room_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_, room_;
    std::deque<Job> queue_;
    std::vector<std::vector<char>> spare_;  // blocks to copy into again
    std::size_t queuedBytes_ = 0;
    bool idle_ = false;
    bool quit_ = false;
    // Must stay the last member: members are built in declaration order, and Loop() uses the
    // others as soon as the thread starts.
    std::thread thread_;
};

namespace {

DigestHelper& Helper() {
    // One helper per calling thread, started at first use and joined when that thread ends; an
    // AsideSha256 keeps a reference to it and so must not outlive the thread that built it.
    thread_local DigestHelper helper;
    return helper;
}

}  // namespace

AsideSha256::AsideSha256(Sha256&& digest) : helper_(Helper()), digest_(std::make_shared<Sha256>(std::move(digest))) {}

AsideSha256::~AsideSha256() {
    // Still set only when finish() was not called; queued jobs hold their own references, so
    // blocks already given stay valid.
    if (digest_) helper_.Drop(std::move(digest_));
}

void AsideSha256::update(const void* data, std::size_t size) {
    if (size > 0) helper_.Update(digest_, data, size);
}

void AsideSha256::update(std::vector<char>&& block) {
    if (block.empty())
        helper_.Recycle(std::move(block));
    else
        helper_.Update(digest_, std::move(block));
}

std::vector<char> AsideSha256::Block(std::size_t size) { return Helper().Block(size); }

void AsideSha256::Recycle(std::vector<char>&& block) { Helper().Recycle(std::move(block)); }

std::shared_ptr<PendingSha256> AsideSha256::finish() {
    auto result = std::make_shared<PendingSha256>();
    helper_.Finish(digest_, result);
    // Leaves the destructor nothing to drop. The queued job keeps the digest alive until its
    // result is set.
    digest_.reset();
    return result;
}

std::string Sha256SumLine(const std::string& hex, const std::string& path) {
    std::string escaped;
    bool escapes = false;
    for (const char c : path) {
        switch (c) {
            case '\\': escaped += "\\\\"; escapes = true; break;
            case '\n': escaped += "\\n"; escapes = true; break;
            case '\r': escaped += "\\r"; escapes = true; break;
            default: escaped += c;
        }
    }
    // The leading backslash tells a reader that the path is escaped: a path of "a", a newline and
    // "b" gives a line starting with "\" and ending in "a\nb" spelled with a backslash and an n.
    return (escapes ? "\\" : "") + hex + "  " + escaped + "\n";
}

std::optional<Sha256SumEntry> ParseSha256SumLine(std::string_view line) {
    constexpr std::size_t kHexDigits = 64;
    const bool escaped = !line.empty() && line[0] == '\\';
    if (escaped) line.remove_prefix(1);
    // At least 67 characters: 64 digits, two blanks and one character of path. The line must come
    // without its closing newline, which would otherwise be taken into the path.
    if (line.size() < kHexDigits + 3 || line.substr(kHexDigits, 2) != "  ") return std::nullopt;
    Sha256SumEntry entry;
    for (const char c : line.substr(0, kHexDigits)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
        entry.hex += c;
    }
    const std::string_view path = line.substr(kHexDigits + 2);
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Without the leading mark a backslash is an ordinary character of the path.
        if (!escaped || path[i] != '\\') {
            entry.path += path[i];
            continue;
        }
        // An escape cut off at the end of the line makes the whole line invalid, as does an
        // unknown one below.
        if (++i == path.size()) return std::nullopt;
        switch (path[i]) {
            case '\\': entry.path += '\\'; break;
            case 'n': entry.path += '\n'; break;
            case 'r': entry.path += '\r'; break;
            default: return std::nullopt;
        }
    }
    return entry;
}

std::string Sha256OfDescriptor(int fd) {
    Sha256 digest;
    std::vector<char> buffer(1 << 18);
    for (off_t at = 0;;) {
        // pread() takes its own offset, so the whole file is read from byte 0 and the descriptor's
        // position stays where it was. A short read is fine, since at advances by what came; an
        // interrupted one is repeated at the same offset.
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "cannot read back a written file");
        }
        if (n == 0) break;
        digest.update(buffer.data(), static_cast<std::size_t>(n));
        at += n;
    }
    return digest.hexDigest();
}

}  // namespace glimmer
