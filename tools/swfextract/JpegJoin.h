#pragma once
// Turning the JPEG data of a Flash picture into one plain JPEG stream.
//
// Flash stores JPEG data in two SOI..EOI streams more often than not: the
// coding tables in one (the movie's JPEGTables tag, or the head of the
// picture's own data) and the image in the other. Old writers also put an
// EOI SOI pair (FF D9 FF D8) in front of the data. Decoders stop at the first
// EOI, so every EOI that is directly followed by an SOI is removed together
// with that SOI; nothing else changes, and data without such a pair comes out
// byte for byte as stored.
//
// Only EOI markers met by walking the markers count: the walk follows segment
// lengths and skips entropy-coded data, so a FF D9 FF D8 inside a segment's
// payload stays. Where the walk meets a byte that is no marker it stops, and
// the rest passes unchanged; the bytes after the real end of the image too.

#include <cstdint>
#include <span>
#include <vector>

#include "ByteStreams.h"

namespace glimmer::swf {

// The join as a filter: the data goes in through write() in pieces of any
// size, and out to the sink as it comes, less the dropped pairs. At most the
// few bytes of a possible EOI SOI pair are held back (a run of fill bytes
// before a marker only as a count), so memory stays flat for any size.
// finish() hands out what is held back; the output does not depend on how the
// input was cut into pieces.
class JpegJoiner : public ByteSink {
  public:
    explicit JpegJoiner(ByteSink& out) : out_(out) {}
    void write(const void* data, std::size_t size) override;
    void finish();

  private:
    enum class State {
        Marker,   // a marker should start here
        Fill,     // FF bytes held: fill bytes or the start of a marker
        Eoi,      // FF.. D9 held
        EoiFf,    // FF.. D9 FF held
        Length1,  // the first length byte of a segment comes next
        Length2,
        Payload,    // segment bytes to pass
        Entropy,    // entropy-coded data after a scan header
        EntropyFf,  // one FF of entropy-coded data held
        PassAll,    // the walk has stopped: everything passes
    };
    void emitHeld();

    ByteSink& out_;
    State state_ = State::Marker;
    std::uint64_t heldFf_ = 0;  // FF bytes held back (fill bytes and the marker's own)
    std::uint8_t marker_ = 0;
    std::uint32_t payloadLeft_ = 0;
};

// The whole data joined at once.
std::vector<std::uint8_t> JoinJpegStreams(std::span<const std::uint8_t> jpeg);

}  // namespace glimmer::swf
