#pragma once
// SHA-256 of a stream of bytes, through OpenSSL's libcrypto (which uses the
// processor's SHA instructions where it has them). The digest is given as
// 64 lowercase hexadecimal digits, the form sha256sum prints.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct evp_md_ctx_st;

namespace glimmer {

class Sha256 {
public:
    // Throws std::runtime_error when libcrypto cannot start a digest.
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void update(const void* data, std::size_t size);
    // The digest of everything given since the start or the last restart();
    // the object starts again afterwards.
    std::string hexDigest();
    void restart();

private:
    friend class AsideSha256;
    struct Free {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context_;
};

// A digest that is known now or will be: taken on a helper thread.
class PendingSha256 {
public:
    PendingSha256() = default;
    explicit PendingSha256(std::string hex) : hex_(std::move(hex)), ready_(true) {}
    // Waits until the digest is known; "" when it could not be taken.
    const std::string& get();
    void set(std::string hex);

private:
    std::mutex mutex_;
    std::condition_variable known_;
    std::string hex_;
    bool ready_ = false;
};

// Goes on with a digest on a helper thread of the calling thread's own, from
// copies of the bytes, so that the caller reads and writes on (the rest of
// a file, the next file) while it is computed. The copies wait in a short
// queue; update() waits when it is full. Used by the thread that made it
// (its helper goes when that thread ends).
class DigestHelper;
class AsideSha256 {
public:
    // Takes over digest as far as it got.
    explicit AsideSha256(Sha256&& digest);
    ~AsideSha256();  // without finish(): the digest is dropped
    AsideSha256(const AsideSha256&) = delete;
    AsideSha256& operator=(const AsideSha256&) = delete;

    void update(const void* data, std::size_t size);
    // The same with a block of Block(): taken over, not copied.
    void update(std::vector<char>&& block);
    // The digest of all the bytes, once the helper is through them.
    std::shared_ptr<PendingSha256> finish();

    // A block of size bytes for a caller to fill and pass to update(),
    // from the calling thread's spare ones; waits while the queue is full.
    static std::vector<char> Block(std::size_t size);
    // Gives a block back unused.
    static void Recycle(std::vector<char>&& block);

private:
    DigestHelper& helper_;
    std::shared_ptr<Sha256> digest_;  // shared with the helper's queue
};

// One line of sha256sum's form, its newline included: "<hex>  <path>". A
// path holding a backslash, a newline or a carriage return is escaped as
// sha256sum escapes it: the line begins with '\', and they are written
// "\\", "\n" and "\r".
std::string Sha256SumLine(const std::string& hex, const std::string& path);
// The digest and the path of such a line (without its newline); nothing
// when it is not one.
struct Sha256SumEntry {
    std::string hex;
    std::string path;
};
std::optional<Sha256SumEntry> ParseSha256SumLine(std::string_view line);

// The digest of the bytes of an open file from its start, read with pread
// (the descriptor's offset is left alone). Throws std::system_error when the
// file cannot be read.
std::string Sha256OfDescriptor(int fd);

}  // namespace glimmer
