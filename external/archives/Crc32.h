#pragma once
// The CRC-32 of ZIP, RAR and gzip (the reflected IEEE polynomial), as zlib's
// crc32() gives it, through ISA-L's folding code: several times faster than
// zlib 1.2's, which was a fifth of the time of copying pictures out of a
// package. Start from 0 and pass the result on to go on over more bytes.

#include <cstddef>
#include <cstdint>

namespace glimmer {

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace glimmer
