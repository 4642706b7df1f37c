/*
 * Filters JPEG data through a state machine that looks at the bytes one by one, or in whole
 * stretches where no marker can start. Bytes that surely stay form a run inside the caller's
 * buffer and go out in one piece; bytes that may belong to a dropped pair leave the run and
 * survive between calls only as state_ and heldFf_. Held bytes are older than the current run, so
 * they must go out before it. For example, FF D8 FF D9 FF D8 FF E0 comes out as FF D8 FF E0.
 */
#include "JpegJoin.h"

#include <algorithm>
#include <cstring>

namespace glimmer::swf {

namespace {

bool IsStandalone(std::uint8_t marker) {
    // No length field follows these markers. D9 is missing because the Fill state handles it
    // before asking here.
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

bool IsRestart(std::uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; }

void WriteFfRun(ByteSink& out, std::uint64_t count) {
    static const std::vector<std::uint8_t> kRun(4096, 0xFF);
    while (count > 0) {
        // A count of 10000 goes out as 4096, 4096 and 1808 bytes.
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, kRun.size()));
        out.write(kRun.data(), n);
        count -= n;
    }
}

}  // namespace

// The bytes held back are always FF.. [D9 [FF]], so the state says which.
void JpegJoiner::emitHeld() {
    WriteFfRun(out_, heldFf_);
    heldFf_ = 0;
    // state_ stays as it is here, so the caller has to change it afterwards, or the D9 would go
    // out again.
    if (state_ == State::Eoi) out_.write("\xD9", 1);
    if (state_ == State::EoiFf) out_.write("\xD9\xFF", 2);
}

void JpegJoiner::write(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t i = 0;
    std::size_t runStart = 0;  // bytes [runStart, i) pass unchanged
    auto flushRun = [&](std::size_t end) {
        if (end > runStart) out_.write(p + runStart, end - runStart);
        runStart = end;
    };
    // A byte that is held back leaves the run: what came before it goes out first.
    auto hold = [&] {
        flushRun(i);
        ++i;
        runStart = i;
    };
    while (i < size) {
        const std::uint8_t b = p[i];
        switch (state_) {
            case State::PassAll:
                i = size;
                break;
            case State::Marker:
                if (b != 0xFF) {
                    // i stays put, so PassAll takes this byte along with the rest.
                    state_ = State::PassAll;
                    break;
                }
                hold();
                heldFf_ = 1;
                state_ = State::Fill;
                break;
            case State::Fill:
                if (b == 0xFF) {
                    hold();
                    ++heldFf_;
                } else if (b == 0xD9) {
                    hold();
                    state_ = State::Eoi;
                } else {
                    emitHeld();
                    ++i;  // the marker byte joins the run
                    if (IsStandalone(b)) {
                        state_ = State::Marker;
                    } else {
                        marker_ = b;
                        state_ = State::Length1;
                    }
                }
                break;
            case State::Eoi:
                if (b == 0xFF) {
                    hold();
                    state_ = State::EoiFf;
                } else {
                    emitHeld();  // the real end of the image
                    state_ = State::PassAll;
                }
                break;
            case State::EoiFf:
                if (b == 0xD8) {
                    hold();
                    heldFf_ = 0;  // the pair and its fill bytes are dropped
                    state_ = State::Marker;
                } else {
                    emitHeld();
                    state_ = State::PassAll;
                }
                break;
            case State::Length1:
                // The length is big-endian and counts its own two bytes: 00 10 gives 16, which
                // leaves 14 bytes of payload.
                payloadLeft_ = static_cast<std::uint32_t>(b) << 8;
                ++i;
                state_ = State::Length2;
                break;
            case State::Length2:
                payloadLeft_ |= b;
                ++i;
                // A length below 2 cannot even cover itself, and subtracting 2 would wrap around.
                if (payloadLeft_ < 2) {
                    state_ = State::PassAll;
                } else {
                    payloadLeft_ -= 2;
                    state_ = State::Payload;
                    if (payloadLeft_ == 0)
                        state_ = marker_ == 0xDA ? State::Entropy : State::Marker;
                }
                break;
            case State::Payload: {
                // The payload may go on in the next write(); payloadLeft_ carries the remainder
                // over.
                std::size_t n = std::min<std::size_t>(payloadLeft_, size - i);
                i += n;
                payloadLeft_ -= static_cast<std::uint32_t>(n);
                if (payloadLeft_ == 0) state_ = marker_ == 0xDA ? State::Entropy : State::Marker;
                break;
            }
            case State::Entropy: {
                const void* ff = std::memchr(p + i, 0xFF, size - i);
                if (!ff) {
                    i = size;
                    break;
                }
                i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - p);
                hold();
                heldFf_ = 1;
                state_ = State::EntropyFf;
                break;
            }
            case State::EntropyFf:
                // FF 00 stands for a data byte FF, and restart markers sit within the scan, so
                // neither ends it.
                if (b == 0x00 || IsRestart(b)) {
                    emitHeld();
                    ++i;
                    state_ = State::Entropy;
                } else if (b == 0xFF) {
                    // The first FF was data; the second may start a marker.
                    emitHeld();
                    hold();
                    heldFf_ = 1;
                } else {
                    // A marker ends the scan; the held FF is its first byte,
                    // and b is read again as the marker.
                    state_ = State::Fill;
                }
                break;
        }
    }
    // The run points into the caller's buffer, so it has to go out before returning. After a held
    // last byte it is empty.
    flushRun(size);
}

void JpegJoiner::finish() {
    // This has to come before the state change, since emitHeld() reads state_ to know whether a D9
    // is held. Afterwards a second finish() writes nothing.
    emitHeld();
    state_ = State::PassAll;
}

std::vector<std::uint8_t> JoinJpegStreams(std::span<const std::uint8_t> jpeg) {
    MemorySink sink;
    JpegJoiner joiner(sink);
    joiner.write(jpeg.data(), jpeg.size());
    // Without this, data ending in FF D9 would lose its last two bytes, which are still held as a
    // possible pair.
    joiner.finish();
    return std::move(sink.bytes);
}

}  // namespace glimmer::swf
