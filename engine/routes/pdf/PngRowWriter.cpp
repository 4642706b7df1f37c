#include "PngRowWriter.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include <isa-l/igzip_lib.h>
#include <png.h>
#include <zlib.h>

namespace glimmer {

namespace {

// libpng filters the rows well (its adaptive choice per row) but deflates
// them with zlib, three quarters of the time of a picture. It is told to store
// its deflate stream instead; this recoder takes the filtered rows back out
// of the stored IDAT data (inflating stored blocks is a copy) and deflates
// them with ISA-L at its level 1, about ten times as fast as zlib's default
// level, in files less than 1 % larger (pictures of a few colours, which
// compress a hundredfold, come out a few hundred bytes larger). Every other
// chunk passes unchanged.
class IdatRecoder {
public:
    explicit IdatRecoder(PngRowWriter::Output output) : output_(std::move(output)) {
        if (inflateInit(&inflater_) != Z_OK) throw std::runtime_error("zlib could not start");
        isal_deflate_init(&deflater_);
        level_.resize(ISAL_DEF_LVL1_DEFAULT);
        deflater_.level = 1;
        deflater_.level_buf = level_.data();
        deflater_.level_buf_size = static_cast<std::uint32_t>(level_.size());
        deflater_.gzip_flag = IGZIP_ZLIB;
        deflater_.flush = NO_FLUSH;
        chunk_.resize(kChunkHeader + kIdatData);
        deflater_.next_out = chunk_.data() + kChunkHeader;
    }
    ~IdatRecoder() { inflateEnd(&inflater_); }
    IdatRecoder(const IdatRecoder&) = delete;
    IdatRecoder& operator=(const IdatRecoder&) = delete;

    // The bytes of the PNG as libpng writes them.
    void write(const unsigned char* data, std::size_t size) {
        while (size > 0) {
            if (phase_ == Phase::Data && inIdat_) {
                const std::size_t n = std::min<std::size_t>(size, left_);
                restore(data, n);
                data += n, size -= n, left_ -= static_cast<std::uint32_t>(n);
                if (left_ == 0) next(Phase::Crc, 4);
                continue;
            }
            if (phase_ == Phase::Data || (phase_ == Phase::Crc && !inIdat_)) {
                // Outside IDAT: as it comes.
                const std::size_t n = std::min<std::size_t>(size, left_);
                output_(data, n);
                data += n, size -= n, left_ -= static_cast<std::uint32_t>(n);
                if (left_ == 0) next(phase_ == Phase::Data ? Phase::Crc : Phase::Header, phase_ == Phase::Data ? 4 : 8);
                continue;
            }
            // The signature, a chunk's length and type, an IDAT's CRC: gathered.
            const std::size_t n = std::min<std::size_t>(size, left_);
            held_.append(reinterpret_cast<const char*>(data), n);
            data += n, size -= n, left_ -= static_cast<std::uint32_t>(n);
            if (left_ > 0) continue;
            if (phase_ == Phase::Signature) {
                output_(held_.data(), held_.size());
                next(Phase::Header, 8);
            } else if (phase_ == Phase::Crc) {
                next(Phase::Header, 8);  // the stored data's CRC: not ours
            } else {
                const auto* h = reinterpret_cast<const unsigned char*>(held_.data());
                const std::uint32_t length = std::uint32_t{h[0]} << 24 | std::uint32_t{h[1]} << 16 |
                                             std::uint32_t{h[2]} << 8 | h[3];
                const bool idat = std::memcmp(h + 4, "IDAT", 4) == 0;
                if (!idat && started_) finishIdat();
                if (!idat) output_(held_.data(), held_.size());
                inIdat_ = idat;
                started_ = started_ || idat;
                next(length > 0 ? Phase::Data : Phase::Crc, length > 0 ? length : 4);
            }
        }
    }

private:
    static constexpr std::size_t kChunkHeader = 8;
    static constexpr std::size_t kIdatData = 256 * 1024;
    static constexpr std::size_t kRowsGathered = 1024 * 1024;
    enum class Phase { Signature, Header, Data, Crc };

    void next(Phase phase, std::uint32_t bytes) {
        phase_ = phase;
        left_ = bytes;
        held_.clear();
    }

    // The stored deflate data of an IDAT: its rows, gathered for ISA-L. It
    // starts a block of its own at each call, and a block's code tables
    // cost bytes: given 64 KB at a time, a picture of a few colours came
    // out two thirds larger than given 1 MB.
    void restore(const unsigned char* data, std::size_t size) {
        inflater_.next_in = const_cast<unsigned char*>(data);
        inflater_.avail_in = static_cast<uInt>(size);
        while (inflater_.avail_in > 0) {
            inflater_.next_out = rows_.data() + rowsHeld_;
            inflater_.avail_out = static_cast<uInt>(rows_.size() - rowsHeld_);
            const int result = inflate(&inflater_, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END) throw std::runtime_error("PNG: its rows could not be read back");
            rowsHeld_ = rows_.size() - inflater_.avail_out;
            if (rowsHeld_ == rows_.size()) {
                deflate(rows_.data(), rowsHeld_, false);
                rowsHeld_ = 0;
            }
            if (result == Z_STREAM_END) break;
        }
    }

    void deflate(const unsigned char* data, std::size_t size, bool last) {
        deflater_.next_in = const_cast<unsigned char*>(data);
        deflater_.avail_in = static_cast<std::uint32_t>(size);
        deflater_.end_of_stream = last ? 1 : 0;
        for (;;) {
            const std::size_t used = outUsed();
            deflater_.next_out = chunk_.data() + kChunkHeader + used;
            deflater_.avail_out = static_cast<std::uint32_t>(kIdatData - used);
            if (isal_deflate(&deflater_) != COMP_OK) throw std::runtime_error("PNG: its rows could not be compressed");
            if (deflater_.avail_out == 0) emitIdat();
            const bool done = last ? deflater_.internal_state.state == ZSTATE_END : deflater_.avail_in == 0;
            if (done && deflater_.avail_out > 0) break;
        }
    }

    std::size_t outUsed() const { return static_cast<std::size_t>(deflater_.next_out - (chunk_.data() + kChunkHeader)); }

    void emitIdat() {
        const std::size_t length = outUsed();
        if (length == 0) return;
        unsigned char* c = chunk_.data();
        c[0] = static_cast<unsigned char>(length >> 24), c[1] = static_cast<unsigned char>(length >> 16);
        c[2] = static_cast<unsigned char>(length >> 8), c[3] = static_cast<unsigned char>(length);
        std::memcpy(c + 4, "IDAT", 4);
        const uLong crc = crc32(crc32(0, nullptr, 0), c + 4, static_cast<uInt>(4 + length));
        unsigned char tail[4] = {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
                                 static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
        output_(c, kChunkHeader + length);
        output_(tail, 4);
        deflater_.next_out = chunk_.data() + kChunkHeader;
    }

    void finishIdat() {
        deflate(rows_.data(), rowsHeld_, true);
        rowsHeld_ = 0;
        emitIdat();
        started_ = false;
    }

    PngRowWriter::Output output_;
    Phase phase_ = Phase::Signature;
    std::uint32_t left_ = 8;
    std::string held_;
    bool inIdat_ = false;
    bool started_ = false;  // IDAT data was given and its deflate not finished
    z_stream inflater_{};
    isal_zstream deflater_{};
    std::vector<std::uint8_t> level_;
    std::vector<unsigned char> chunk_;  // an IDAT being filled: its header, then its data
    std::vector<unsigned char> rows_ = std::vector<unsigned char>(kRowsGathered);
    std::size_t rowsHeld_ = 0;
};

}  // namespace

struct PngRowWriter::State {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::unique_ptr<IdatRecoder> output;
    std::exception_ptr outputError;  // what the output threw
    std::string message;             // libpng's error
};

namespace {

void OnWrite(png_structp png, png_bytep data, png_size_t size) {
    auto* state = static_cast<PngRowWriter::State*>(png_get_io_ptr(png));
    try {
        state->output->write(data, size);
    } catch (...) {
        state->outputError = std::current_exception();
        png_error(png, "output failed");
    }
}

void OnFlush(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngRowWriter::State*>(png_get_error_ptr(png));
    if (state->message.empty()) state->message = message ? message : "libpng error";
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump: each step runs in a function that
// holds nothing a jump could leak. Returns false when libpng gave up.
bool StartPng(png_structp png, png_infop info, const PngLayout& layout) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    // Stored: IdatRecoder deflates the rows (the filters stay libpng's).
    png_set_compression_level(png, 0);
    png_set_compression_buffer_size(png, 64 * 1024);
    // A profile libpng finds odd is left out, not the picture.
    png_set_benign_errors(png, 1);
    int colourType = PNG_COLOR_TYPE_GRAY;
    if (layout.colour == PngLayout::Colour::Rgb) colourType = PNG_COLOR_TYPE_RGB;
    if (layout.colour == PngLayout::Colour::Palette) colourType = PNG_COLOR_TYPE_PALETTE;
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (layout.colour == PngLayout::Colour::Palette) {
        png_color entries[256];
        const int count = static_cast<int>(layout.palette.size() / 3);
        for (int i = 0; i < count; ++i) {
            entries[i].red = static_cast<png_byte>(layout.palette[3 * i]);
            entries[i].green = static_cast<png_byte>(layout.palette[3 * i + 1]);
            entries[i].blue = static_cast<png_byte>(layout.palette[3 * i + 2]);
        }
        png_set_PLTE(png, info, entries, count);
    }
    if (!layout.iccProfile.empty())
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(layout.iccProfile.data()),
                     static_cast<png_uint_32>(layout.iccProfile.size()));
    png_write_info(png, info);
    return true;
}

bool WriteRow(png_structp png, const unsigned char* row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_row(png, row);
    return true;
}

bool EndPng(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_end(png, info);
    return true;
}

}  // namespace

std::size_t PngRowWriter::RowBytes(const PngLayout& layout) {
    const std::size_t samples = layout.colour == PngLayout::Colour::Rgb ? 3 : 1;
    return (static_cast<std::size_t>(layout.width) * samples * static_cast<std::size_t>(layout.bitDepth) + 7) / 8;
}

PngRowWriter::PngRowWriter(Output output, const PngLayout& layout) : state_(new State) {
    try {
        state_->output = std::make_unique<IdatRecoder>(std::move(output));
    } catch (...) {
        delete state_;
        throw;
    }
    state_->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state_, OnError, OnWarning);
    if (state_->png) state_->info = png_create_info_struct(state_->png);
    if (!state_->png || !state_->info) {
        png_destroy_write_struct(&state_->png, &state_->info);
        delete state_;
        throw std::runtime_error("libpng could not start");
    }
    png_set_write_fn(state_->png, state_, OnWrite, OnFlush);
    try {
        check(StartPng(state_->png, state_->info, layout));
    } catch (...) {
        png_destroy_write_struct(&state_->png, &state_->info);
        delete state_;
        throw;
    }
}

PngRowWriter::~PngRowWriter() {
    png_destroy_write_struct(&state_->png, &state_->info);
    delete state_;
}

void PngRowWriter::check(bool ok) {
    if (ok) return;
    if (state_->outputError) std::rethrow_exception(state_->outputError);
    throw std::runtime_error("PNG: " + state_->message);
}

void PngRowWriter::writeRow(const unsigned char* row) { check(WriteRow(state_->png, row)); }

void PngRowWriter::finish() { check(EndPng(state_->png, state_->info)); }

}  // namespace glimmer
