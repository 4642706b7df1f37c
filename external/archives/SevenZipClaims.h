#pragma once
// What a 7z archive's coders claim of memory, read from its header before
// libarchive opens it.
//
// libarchive gives each coder what its properties ask: an LZMA dictionary
// or a PPMd model of 4 GiB is allocated and filled as the data is decoded,
// in every job that reads such a book. The claim sits in the archive's
// header, which this reads on its own (decoding an LZMA-packed header into a
// buffer of its stated size, itself bounded), so a claim past the bound is
// refused before any coder is made.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace glimmer {

// The largest dictionary or model a 7z coder may ask for; 7-Zip's own
// strongest setting asks 64 MiB (1.5 GiB at most by hand), and books
// compressed so are rare.
constexpr std::uint64_t kSevenZipMemoryBound = 256ull << 20;

// The first coder claim above bound, said as "an LZMA dictionary of
// 4096 MiB", or nothing when every claim that can be read is within it. A
// header that cannot be read here says nothing: libarchive then tells its
// own damage.
std::optional<std::string> SevenZipOverclaim(const std::filesystem::path& archive,
                                             std::uint64_t bound = kSevenZipMemoryBound);

}  // namespace glimmer
