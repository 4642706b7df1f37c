/*
 * Turns a movie file into its plain body bytes, whichever of the three storage forms it uses. The
 * constructor reads the 8-byte header, picks one decoder by the first signature letter and sets
 * remaining_ to the body length. Each read is cut to remaining_ and passed to the decoder, which
 * pulls compressed input from the file as it needs it; readExact and skip are built on read. The
 * file source is shared by reference and must outlive the stream, and nothing else may read from
 * it meanwhile, as the decoders buffer ahead.
 */
#include "MovieStream.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "LittleEndian.h"

namespace glimmer::swf {

namespace {

constexpr std::size_t kInputBufferSize = 1 << 16;

}  // namespace

// A decoder may return fewer bytes than asked, but 0 for a nonzero size means that nothing more
// will come. The compressing forms therefore loop until they have at least one byte.
class MovieStream::Decoder {
  public:
    virtual ~Decoder() = default;
    virtual std::size_t read(void* buffer, std::size_t size) = 0;
};

namespace {

class StoredDecoder : public MovieStream::Decoder {
  public:
    explicit StoredDecoder(ByteSource& file) : file_(file) {}
    std::size_t read(void* buffer, std::size_t size) override { return file_.read(buffer, size); }

  private:
    ByteSource& file_;
};

class ZlibDecoder : public MovieStream::Decoder {
  public:
    explicit ZlibDecoder(ByteSource& file) : file_(file), input_(kInputBufferSize) {
        if (inflateInit(&stream_) != Z_OK) throw SwfError("cannot start the zlib decoder");
    }
    ~ZlibDecoder() override { inflateEnd(&stream_); }

    std::size_t read(void* buffer, std::size_t size) override {
        if (finished_ || size == 0) return 0;
        stream_.next_out = static_cast<Bytef*>(buffer);
        // avail_out is a 32-bit field, so a larger size is capped at 1 GiB instead of being
        // truncated; the caller simply gets a short read.
        stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        const uInt wanted = stream_.avail_out;
        // One inflate call may use up input and yield nothing, for instance when it has seen only
        // the zlib header. Leaving then would return 0, which callers take for the end.
        while (stream_.avail_out == wanted) {
            // Refilled only when empty, because the read overwrites the buffer from its start.
            if (stream_.avail_in == 0) {
                std::size_t n = file_.read(input_.data(), input_.size());
                if (n == 0) throw SwfError("the compressed movie ends early");
                stream_.next_in = input_.data();
                stream_.avail_in = static_cast<uInt>(n);
            }
            int rc = inflate(&stream_, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                // The last bytes can arrive together with the end mark: they are returned now, and
                // the next call returns 0.
                finished_ = true;
                break;
            }
            // Z_BUF_ERROR only says that no progress was possible; the next turn supplies more
            // input.
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                throw SwfError("the compressed movie is damaged (zlib: " +
                               std::string(stream_.msg ? stream_.msg : "data error") + ")");
        }
        return wanted - stream_.avail_out;
    }

  private:
    ByteSource& file_;
    std::vector<Bytef> input_;
    z_stream stream_{};
    bool finished_ = false;
};

class LzmaDecoder : public MovieStream::Decoder {
  public:
    // The movie keeps the 5 property bytes of the LZMA "alone" format but not
    // its 8-byte size field; the decoder gets that header rebuilt, with the
    // body length from the movie header as the uncompressed size.
    LzmaDecoder(ByteSource& file, const std::uint8_t properties[5], std::uint64_t bodyLength)
        : file_(file), input_(kInputBufferSize) {
        // No memory limit is set here; the cut of the dictionary size below bounds what the
        // decoder allocates.
        if (lzma_alone_decoder(&stream_, UINT64_MAX) != LZMA_OK)
            throw SwfError("cannot start the LZMA decoder");
        // 13 bytes: one property byte, four of dictionary size, eight of uncompressed size, both
        // numbers little-endian.
        std::array<std::uint8_t, 13> header{};
        std::memcpy(header.data(), properties, 5);
        // A dictionary larger than the whole output is never used, but the
        // decoder would allocate it: a hostile movie could ask for 4 GiB.
        std::uint64_t dictionary = ReadLe32(header.data() + 1);
        // For a body of 10,000 bytes and a stated dictionary of 16 MiB, 10,000 is written instead,
        // as 10 27 00 00 in hex. Four bytes suffice, since the body length comes from a 32-bit
        // field.
        std::uint64_t enough = std::max<std::uint64_t>(bodyLength, 4096);
        if (dictionary > enough) {
            for (int i = 0; i < 4; ++i)
                header[1 + i] = static_cast<std::uint8_t>(enough >> (8 * i));
        }
        for (int i = 0; i < 8; ++i)
            header[5 + i] = static_cast<std::uint8_t>(bodyLength >> (8 * i));
        // The rebuilt header goes in ahead of the file's data.
        std::memcpy(input_.data(), header.data(), header.size());
        stream_.next_in = input_.data();
        // Only the header counts as input so far; the first refill from the file happens once
        // these 13 bytes are used up.
        stream_.avail_in = header.size();
    }
    ~LzmaDecoder() override { lzma_end(&stream_); }

    std::size_t read(void* buffer, std::size_t size) override {
        if (finished_ || size == 0) return 0;
        stream_.next_out = static_cast<std::uint8_t*>(buffer);
        stream_.avail_out = size;
        while (stream_.avail_out == size) {
            lzma_action action = LZMA_RUN;
            if (stream_.avail_in == 0 && !inputEnded_) {
                std::size_t n = file_.read(input_.data(), input_.size());
                stream_.next_in = input_.data();
                stream_.avail_in = n;
                if (n == 0) inputEnded_ = true;
            }
            // Once LZMA_FINISH has been passed, liblzma expects it on every later call, so
            // inputEnded_ is never cleared.
            if (inputEnded_) action = LZMA_FINISH;
            lzma_ret rc = lzma_code(&stream_, action);
            if (rc == LZMA_STREAM_END) {
                finished_ = true;
                break;
            }
            // liblzma reports LZMA_BUF_ERROR only after repeated calls without progress, so the
            // loop may turn once more after the input has ended.
            if (rc == LZMA_BUF_ERROR && inputEnded_) throw SwfError("the LZMA movie ends early");
            if (rc != LZMA_OK) throw SwfError("the LZMA movie is damaged");
        }
        return size - stream_.avail_out;
    }

  private:
    ByteSource& file_;
    std::vector<std::uint8_t> input_;
    lzma_stream stream_ = LZMA_STREAM_INIT;
    bool finished_ = false;
    bool inputEnded_ = false;
};

}  // namespace

MovieStream::MovieStream(ByteSource& file) : file_(file) {
    std::uint8_t header[8];
    if (ReadFully(file_, header, sizeof header) != sizeof header)
        throw SwfError("not a Flash movie (the file is shorter than a movie header)");
    if (header[1] != 'W' || header[2] != 'S' ||
        (header[0] != 'F' && header[0] != 'C' && header[0] != 'Z'))
        throw SwfError("not a Flash movie (no FWS, CWS or ZWS signature)");
    signature_ = static_cast<char>(header[0]);
    version_ = header[3];
    std::uint32_t length = ReadLe32(header + 4);
    // The length counts the header itself: 8 means an empty body, and anything less would wrap
    // around in the subtraction below.
    if (length < 8) throw SwfError("not a Flash movie (the header gives a length below 8)");
    remaining_ = length - 8u;

    switch (signature_) {
        case 'F':
            decoder_ = std::make_unique<StoredDecoder>(file_);
            break;
        case 'C':
            decoder_ = std::make_unique<ZlibDecoder>(file_);
            break;
        // Only 'Z' gets here, as the signature check let no other letter through.
        default: {
            std::uint8_t lzmaHeader[9];
            if (ReadFully(file_, lzmaHeader, sizeof lzmaHeader) != sizeof lzmaHeader)
                throw SwfError("the LZMA movie ends inside its header");
            // The first four bytes, the compressed length, are not used; the properties start at
            // offset 4.
            decoder_ = std::make_unique<LzmaDecoder>(file_, lzmaHeader + 4, remaining_);
            break;
        }
    }
}

// Defined here because unique_ptr needs the complete Decoder to delete it.
MovieStream::~MovieStream() = default;

std::size_t MovieStream::read(void* buffer, std::size_t size) {
    // With 30 bytes remaining, a request for 100 becomes 30. At 0 the decoder is not called at
    // all, so data behind the promised length stays unread.
    std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining_));
    if (wanted == 0) return 0;
    std::size_t n = decoder_->read(buffer, wanted);
    remaining_ -= n;
    return n;
}

void MovieStream::readExact(void* buffer, std::size_t size) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    // read may stop short at any buffer boundary, so only a 0 counts as the end. A size of 0
    // returns without reading.
    while (size > 0) {
        std::size_t n = read(p, size);
        if (n == 0) throw SwfError("the movie ends early");
        p += n;
        size -= n;
    }
}

// Compressed data has to be decoded to be passed over, so skipping reads into a scratch buffer:
// 20,000 bytes go as 8192, 8192 and 3616.
void MovieStream::skip(std::uint64_t size) {
    std::uint8_t scratch[8192];
    while (size > 0) {
        std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof scratch));
        readExact(scratch, chunk);
        size -= chunk;
    }
}

}  // namespace glimmer::swf
