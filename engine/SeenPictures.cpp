#include "SeenPictures.h"

#include <cstdio>
#include <memory>
#include <openssl/evp.h>
#include <vector>

namespace glimmer {

namespace {

// The SHA-256 of a file's bytes, streamed; nothing when it cannot be read.
// A cryptographic digest, so that two different pictures are never taken for
// one, even when a document was made to look so.
std::optional<std::string> ContentDigest(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), &std::fclose);
    if (!file) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::vector<unsigned char> buffer(1 << 16);
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0)
        if (EVP_DigestUpdate(context.get(), buffer.data(), got) != 1) return std::nullopt;
    if (std::ferror(file.get())) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace

std::optional<std::string> SeenPictures::CopyOf(const std::string& file, const std::string& keptPath) {
    std::optional<std::string> digest = ContentDigest(file);
    if (!digest) return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto [at, inserted] = kept_.try_emplace(std::move(*digest), keptPath);
    if (inserted) return std::nullopt;
    return at->second;
}

}  // namespace glimmer
