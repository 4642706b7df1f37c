#pragma once
// The body of a Flash movie, decompressed while it is read.
//
// A movie starts with an eight-byte header: "FWS" (stored), "CWS" (zlib from
// byte 8 on) or "ZWS" (LZMA: a 4-byte compressed length and the 5 bytes of
// LZMA properties, then the raw LZMA data), a version byte and the length of
// the whole uncompressed movie. MovieStream checks that header and hands out
// the bytes behind it, never more than the header's length promises, and
// never holds more than one input buffer in memory.

#include <cstdint>
#include <memory>

#include "ByteStreams.h"

namespace glimmer::swf {

class MovieStream {
  public:
    // Reads and checks the header; throws SwfError for anything but a movie.
    explicit MovieStream(ByteSource& file);
    ~MovieStream();
    MovieStream(const MovieStream&) = delete;
    MovieStream& operator=(const MovieStream&) = delete;

    char signature() const { return signature_; }
    int version() const { return version_; }

    // Reads up to size body bytes; 0 only at the end of the body.
    std::size_t read(void* buffer, std::size_t size);
    // Reads exactly size bytes or throws SwfError ("the movie ends early").
    void readExact(void* buffer, std::size_t size);
    // Skips size bytes or throws SwfError.
    void skip(std::uint64_t size);

    class Decoder;

  private:
    ByteSource& file_;
    std::unique_ptr<Decoder> decoder_;
    char signature_ = 0;
    int version_ = 0;
    std::uint64_t remaining_ = 0;  // body bytes the header still promises
};

}  // namespace glimmer::swf
