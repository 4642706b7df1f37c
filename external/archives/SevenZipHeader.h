#pragma once
// What libarchive does not tell of a 7z archive, read from its header before
// libarchive opens it: the memory its coders claim, and which entries share
// a solid block with the entry after them.
//
// libarchive gives each coder what its properties ask: an LZMA dictionary
// or a PPMd model of 4 GiB is allocated and filled as the data is decoded,
// in every job that reads such a book. The claim sits in the archive's
// header, which this reads on its own (decoding an LZMA-packed header into a
// buffer of its stated size, itself bounded), so a claim past the bound is
// refused before any coder is made. libarchive reads on where the start
// header is damaged (a wrong CRC or size), so this does too; a header that
// it cannot read at all, or one packed by another method than 7-Zip and
// libarchive use (LZMA, LZMA2), is Unreadable, and refused by the caller:
// its coders could not be vetted.
//
// An entry not extracted must be read through when a later entry of the same
// solid block follows (libarchive's skip there can lose the rest of the
// block); one that ends its block is passed over without decoding it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace glimmer {

// The largest dictionary or model a 7z coder may ask for; 7-Zip's own
// strongest setting asks 64 MiB (1.5 GiB at most by hand), and books
// compressed so are rare.
constexpr std::uint64_t kSevenZipMemoryBound = 256ull << 20;

struct SevenZipHeader {
    enum class State {
        NotSevenZip,  // no 7z signature at the start
        Read,         // read, and every coder claim seen
        Encrypted,    // the entry list is encrypted: libarchive says so, and decodes nothing
        Unreadable,   // libarchive might read what this cannot vet; see why
    };
    State state = State::NotSevenZip;
    std::string why;  // for Unreadable
    // The first claim above the bound, said as "its coders ask for an LZMA
    // dictionary of 4096 MiB, more than the 256 MiB allowed" (or a header
    // past 64 MiB); nothing when every claim that can be read is within it.
    std::optional<std::string> overclaim;
    // Per entry in archive order (folders and empty files too): whether the
    // next data stream of its block belongs to a later entry. Empty when the
    // header could not be read here; libarchive then tells its own damage.
    std::vector<bool> sharesBlockWithNext;
};
SevenZipHeader ReadSevenZipHeader(const std::filesystem::path& archive, std::uint64_t bound = kSevenZipMemoryBound);

}  // namespace glimmer
