#pragma once
// The collision policy of one job, and names that fit the file system.
//
// A final name that an earlier picture of the same job took gets a counter
// before its extension (001.jpg, 001-2.jpg, 001-3.jpg ...), skipping every
// name the job has taken. Names the job has not taken are used as they are,
// replacing a file of a former run: a second run into the same folder gives
// the same names. The next counter of a name is remembered, so thousands of
// pictures of one name cost no more than thousands of names.
//
// A name longer than the file system takes (255 bytes on Linux file
// systems) is shortened: its extension is kept and the stem is cut, on a
// character boundary, to leave room for a counter.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace glimmer {

inline constexpr std::size_t kMaxFileNameBytes = 255;

// text cut to at most bytes, never inside a UTF-8 sequence.
std::string CutUtf8(const std::string& text, std::size_t bytes);

class NameAllocator {
public:
    explicit NameAllocator(std::size_t maxNameBytes = kMaxFileNameBytes) : maxNameBytes_(maxNameBytes) {}
    // Returns the full path the next picture of this name is written to.
    std::string Claim(const std::string& folder, const std::string& fileName);
    // The full path of fileName (shortened as Claim does) when no picture
    // has taken it, which it then takes; nullopt otherwise.
    std::optional<std::string> ClaimIfFree(const std::string& folder, const std::string& fileName);
    // Gives back a full path that Claim or ClaimIfFree returned, so that a
    // run over many documents keeps only the names of those in progress.
    void Release(const std::string& path);

private:
    std::string Fit(const std::string& stem, const std::string& counter, const std::string& extension) const;
    std::size_t maxNameBytes_;
    std::unordered_set<std::string> taken_;
    std::unordered_map<std::string, unsigned long long> nextCounter_;
};

}  // namespace glimmer
