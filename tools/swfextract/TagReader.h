#pragma once
// Walks the tags of a movie body one after another without keeping them.
//
// After the frame header (a bit-packed rectangle, the frame rate and the
// frame count) a movie is a sequence of tags: a 16-bit code-and-length word
// (code in the upper 10 bits, length in the lower 6; length 63 means a 32-bit
// length follows) and the tag body. The reader skips whatever part of a body
// the caller did not read.

#include <cstddef>
#include <cstdint>

#include "MovieStream.h"

namespace glimmer::swf {

struct TagHeader {
    std::uint16_t code = 0;
    std::uint32_t length = 0;
};

class TagReader {
  public:
    // Reads the frame header; throws SwfError when the movie ends inside it.
    explicit TagReader(MovieStream& movie);

    // Moves to the next tag. Returns false at the End tag, or when the body
    // ends cleanly between two tags (some writers leave the End tag out).
    // Throws SwfError when the movie ends inside a tag.
    bool next(TagHeader& tag);

    // Skips what is left of the current tag body; throws SwfError when the
    // movie ends inside it. next() does this itself.
    void skipRestOfBody();

    // Reads up to size bytes of the current tag body; fewer only at its end.
    // Bodies are read in pieces this way, never whole: a tag may be gigabytes.
    std::size_t readBody(void* buffer, std::size_t size);

  private:
    MovieStream& movie_;
    std::uint32_t bodyLeft_ = 0;
};

}  // namespace glimmer::swf
