/*
 * Turns a folder and a wished file name into a full path that is unique among those this allocator
 * holds. Both claim methods split the name at its last dot, let Fit shorten it and insert the
 * joined path into taken_, where the insert is test and reservation in one. The disk is never
 * looked at, and nothing locks the shared sets.
 */
#include "NameAllocator.h"

#include "PathHelpers.h"

namespace glimmer {

std::string CutUtf8(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    // text[end] is the first byte dropped: while it continues a character, the cut moves back to
    // that character's lead byte, so "aé" cut to 2 bytes gives "a".
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string NameAllocator::Fit(const std::string& stem, const std::string& counter,
                               const std::string& extension) const {
    std::string name = stem + counter + extension;
    if (name.size() <= maxNameBytes_) return name;
    // Room for a counter is kept even when this name has none yet, so that
    // two long names cut to the same stem can still be told apart.
    const std::size_t reserve = std::max<std::size_t>(counter.size(), 8);
    std::string ext = extension.size() + reserve < maxNameBytes_ ? extension : std::string();
    // With a limit of 255 and ".jpg", the stem keeps 255 - 4 - 8 = 243 bytes.
    const std::size_t room = maxNameBytes_ > ext.size() + reserve ? maxNameBytes_ - ext.size() - reserve : 1;
    return CutUtf8(stem, room) + counter + ext;
}

std::optional<std::string> NameAllocator::ClaimIfFree(const std::string& folder, const std::string& fileName) {
    std::size_t dot = fileName.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot != 0;
    std::string path = JoinPath(folder, Fit(hasExtension ? fileName.substr(0, dot) : fileName, "",
                                            hasExtension ? fileName.substr(dot) : std::string()));
    if (!taken_.insert(path).second) return std::nullopt;
    return path;
}

void NameAllocator::Release(const std::string& path) {
    taken_.erase(path);
    // Counting restarts at 2 afterwards; Claim's loop still skips counted names not yet released.
    nextCounter_.erase(path);
}

std::string NameAllocator::Claim(const std::string& folder, const std::string& fileName) {
    std::size_t dot = fileName.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot != 0;
    const std::string stem = hasExtension ? fileName.substr(0, dot) : fileName;
    const std::string extension = hasExtension ? fileName.substr(dot) : std::string();

    std::string path = JoinPath(folder, Fit(stem, "", extension));
    if (taken_.insert(path).second) return path;
    // The key is the shortened path, so long names cut alike share one counter.
    unsigned long long& next = nextCounter_.try_emplace(path, 2).first->second;
    for (;; ++next) {
        std::string candidate = JoinPath(folder, Fit(stem, "-" + std::to_string(next), extension));
        if (taken_.insert(candidate).second) {
            ++next;
            return candidate;
        }
    }
}

}  // namespace glimmer
