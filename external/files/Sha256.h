#pragma once
// SHA-256 of a stream of bytes, through OpenSSL's libcrypto (which uses the
// processor's SHA instructions where it has them). The digest is given as
// 64 lowercase hexadecimal digits, the form sha256sum prints.

#include <cstddef>
#include <memory>
#include <string>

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
    struct Free {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context_;
};

// The digest of the bytes of an open file from its start, read with pread
// (the descriptor's offset is left alone). Throws std::system_error when the
// file cannot be read.
std::string Sha256OfDescriptor(int fd);

}  // namespace glimmer
