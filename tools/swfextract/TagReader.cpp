/*
 * Turns the movie body into a forward walk over its tags. The state is bodyLeft_: next() sets it,
 * readBody() lowers it, and skipRestOfBody() uses up the remainder, so the stream stands at a code
 * word whenever next() reads one.
 */
#include "TagReader.h"

#include <algorithm>

#include "LittleEndian.h"

namespace glimmer::swf {

TagReader::TagReader(MovieStream& movie) : movie_(movie) {
    std::uint8_t first;
    movie_.readExact(&first, 1);
    // The frame rectangle: 5 bits of field width, then four fields of that width.
    unsigned bits = 5u + 4u * (first >> 3);
    // Rounded up to whole bytes, the first already read: width 15 gives 65 bits, so 9 bytes, of
    // which 8 are skipped.
    unsigned rectBytes = (bits + 7u) / 8u;
    movie_.skip(rectBytes - 1u);
    movie_.skip(4);  // frame rate and frame count
}

void TagReader::skipRestOfBody() {
    movie_.skip(bodyLeft_);
    bodyLeft_ = 0;
}

bool TagReader::next(TagHeader& tag) {
    skipRestOfBody();
    std::uint8_t word[2];
    std::size_t got = movie_.read(word, 2);
    if (got == 0) return false;
    // Throws if the movie ends after half a code word; only zero bytes count as a clean end.
    if (got == 1) movie_.readExact(word + 1, 1);
    unsigned codeAndLength = ReadLe16(word);
    tag.code = static_cast<std::uint16_t>(codeAndLength >> 6);
    tag.length = codeAndLength & 0x3Fu;
    if (tag.length == 0x3F) {
        std::uint8_t len[4];
        movie_.readExact(len, 4);
        tag.length = ReadLe32(len);
    }
    if (tag.code == 0) return false;
    bodyLeft_ = tag.length;
    return true;
}

std::size_t TagReader::readBody(void* buffer, std::size_t size) {
    std::size_t wanted = std::min<std::size_t>(size, bodyLeft_);
    movie_.readExact(buffer, wanted);
    bodyLeft_ -= static_cast<std::uint32_t>(wanted);
    return wanted;
}

}  // namespace glimmer::swf
