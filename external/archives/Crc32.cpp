/*
 * Extends a running checksum through ISA-L's gzip routine.
 */
#include "Crc32.h"

#include <isa-l/crc.h>

namespace glimmer {

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
    // With size 0, crc comes back unchanged and data may be null.
    return size == 0 ? crc : crc32_gzip_refl(crc, static_cast<const unsigned char*>(data), size);
}

}  // namespace glimmer
