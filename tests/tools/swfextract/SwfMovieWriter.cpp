/*
 * Builds small Flash movies as byte strings in memory. The DefineBits functions make tag bodies,
 * tag() puts a record header before each body and appends both to tags_, and finish() wraps what
 * has been collected in a frame header and an End tag, then stores it plain, zlib-packed or
 * LZMA-packed. finish() leaves tags_ alone, so one writer can give the same movie under several
 * signatures.
 */
#include "SwfMovieWriter.h"

#include <lzma.h>
#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace glimmer::test {

std::string Le16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

std::string Deflate(const std::string& data) {
    // compress() takes the room available in size and puts the packed length back there, hence the
    // resize after it.
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size,
                 reinterpret_cast<const Bytef*>(data.data()), data.size()) != Z_OK)
        throw std::runtime_error("compress failed");
    out.resize(size);
    return out;
}

namespace {

std::string LzmaAlone(const std::string& data) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK) throw std::runtime_error("lzma init");
    // A single lzma_code call has to finish the stream, so the buffer leaves room for input that
    // doesn't shrink: 1000 bytes get 1000 + 500 + 1024 = 2524.
    std::string out(data.size() + data.size() / 2 + 1024, '\0');
    stream.next_in = reinterpret_cast<const std::uint8_t*>(data.data());
    stream.avail_in = data.size();
    stream.next_out = reinterpret_cast<std::uint8_t*>(out.data());
    stream.avail_out = out.size();
    lzma_ret rc = lzma_code(&stream, LZMA_FINISH);
    std::size_t produced = out.size() - stream.avail_out;
    // Released before rc is tested, so the throw doesn't leak the encoder.
    lzma_end(&stream);
    if (rc != LZMA_STREAM_END) throw std::runtime_error("lzma failed");
    out.resize(produced);
    return out;
}

}  // namespace

SwfMovieWriter& SwfMovieWriter::tag(unsigned code, const std::string& body, bool longForm) {
    // The low six bits hold the length and 63 marks the long form, so 62 is the longest short
    // body. Code 6 with 10 bytes gives 0x018A, written 8A 01.
    if (body.size() < 63 && !longForm) {
        tags_ += Le16((code << 6) | static_cast<unsigned>(body.size()));
    } else {
        tags_ += Le16((code << 6) | 0x3F) + Le32(static_cast<std::uint32_t>(body.size()));
    }
    tags_ += body;
    return *this;
}

std::string SwfMovieWriter::finish(char signature, unsigned version) const {
    // A frame rectangle with 1-bit fields (5 + 4 bits in two bytes), 24 fps, 1 frame.
    std::string body = std::string("\x08\x00", 2) + Le16(24 << 8) + Le16(1) + tags_ + Le16(0);
    // The length counts the eight header bytes and the unpacked body, even when the body is packed
    // afterwards.
    std::string header = std::string(1, signature) + "WS" + static_cast<char>(version) +
                         Le32(static_cast<std::uint32_t>(8 + body.size()));
    if (signature == 'F') return header + body;
    if (signature == 'C') return header + Deflate(body);
    // ZWS: the LZMA "alone" stream without its 8-byte size, behind the
    // 4-byte length of the compressed data.
    std::string alone = LzmaAlone(body);
    // The 13 bytes skipped are five of LZMA properties, put back below, and the eight of the size.
    std::string raw = alone.substr(13);
    return header + Le32(static_cast<std::uint32_t>(raw.size())) + alone.substr(0, 5) + raw;
}

std::string DefineBits(unsigned id, const std::string& jpeg) { return Le16(id) + jpeg; }
std::string DefineBitsJpeg2(unsigned id, const std::string& data) { return Le16(id) + data; }

std::string DefineBitsJpeg3(unsigned id, const std::string& data, const std::string& alphaPlane) {
    return Le16(id) + Le32(static_cast<std::uint32_t>(data.size())) + data + Deflate(alphaPlane);
}

std::string DefineBitsJpeg4(unsigned id, const std::string& data, const std::string& alphaPlane) {
    return Le16(id) + Le32(static_cast<std::uint32_t>(data.size())) + Le16(0x0100) + data +
           Deflate(alphaPlane);
}

std::string DefineBitsLossless(unsigned id, unsigned format, unsigned width, unsigned height,
                               unsigned colours, const std::string& bitmapData) {
    std::string body = Le16(id) + static_cast<char>(format) + Le16(width) + Le16(height);
    // One less than the count, so that 256 colours fit in a byte as 255.
    if (format == 3) body += static_cast<char>(colours - 1);
    return body + Deflate(bitmapData);
}

}  // namespace glimmer::test
