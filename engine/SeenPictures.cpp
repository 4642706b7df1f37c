/*
 * Looks up and records a digest under one lock, so of two threads bringing equal bytes only one
 * gets nothing back.
 */
#include "SeenPictures.h"

namespace glimmer {

std::optional<std::string> SeenPictures::CopyOf(const std::string& sha256, const std::string& keptPath) {
    if (sha256.empty()) return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto [at, inserted] = kept_.try_emplace(sha256, keptPath);
    if (inserted) return std::nullopt;
    return at->second;
}

}  // namespace glimmer
