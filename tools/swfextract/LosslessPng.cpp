#include "LosslessPng.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LittleEndian.h"

namespace glimmer::swf {

namespace {

// Inflates the bitmap data in pieces of exactly the requested size, reading
// the compressed data from the tag a buffer at a time.
class BitmapInflater {
  public:
    explicit BitmapInflater(ByteSource& compressed)
        : compressed_(compressed), input_(std::make_unique_for_overwrite<Bytef[]>(kInputSize)) {
        if (inflateInit(&stream_) != Z_OK) throw PictureError("cannot start the zlib decoder");
    }
    ~BitmapInflater() { inflateEnd(&stream_); }
    BitmapInflater(const BitmapInflater&) = delete;
    BitmapInflater& operator=(const BitmapInflater&) = delete;

    void readExact(std::uint8_t* buffer, std::size_t size) {
        stream_.next_out = buffer;
        stream_.avail_out = static_cast<uInt>(size);
        while (stream_.avail_out > 0) {
            if (ended_) throw PictureError("the bitmap data ends early");
            if (stream_.avail_in == 0) {
                std::size_t n = compressed_.read(input_.get(), kInputSize);
                if (n == 0) throw PictureError("the bitmap data ends early");
                stream_.next_in = input_.get();
                stream_.avail_in = static_cast<uInt>(n);
            }
            int rc = inflate(&stream_, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                ended_ = true;
                continue;
            }
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                throw PictureError("the bitmap data is damaged (zlib)");
        }
    }

  private:
    static constexpr std::size_t kInputSize = 1 << 16;
    ByteSource& compressed_;
    std::unique_ptr<Bytef[]> input_;
    z_stream stream_{};
    bool ended_ = false;
};

struct PngWriteState {
    ByteSink* sink;
    std::string error;
    // What the sink threw (a full disk): thrown again once out of libpng, so
    // that a failed write stays a failed write and not a bad picture.
    std::exception_ptr sinkFailure;
};

void PngWrite(png_structp png, png_bytep data, png_size_t size) {
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    try {
        state->sink->write(data, size);
    } catch (...) {
        // No C++ exception may cross libpng's C frames: keep it and let
        // libpng take its own error exit.
        state->sinkFailure = std::current_exception();
        png_error(png, "write failed");
    }
}

void PngFlush(png_structp) {}

void PngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
    if (state->error.empty()) state->error = std::string("PNG encoder: ") + message;
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Produces the PNG rows (RGB or RGBA, 8 bits per channel) of one bitmap.
class RowSource {
  public:
    RowSource(ByteSource& body, bool withAlpha) : withAlpha_(withAlpha) {
        std::uint8_t head[8];
        if (ReadFully(body, head, 7) < 7) throw PictureError("the bitmap tag is too short");
        format_ = head[2];
        width_ = ReadLe16(head + 3);
        height_ = ReadLe16(head + 5);
        if (format_ == 3) {
            if (ReadFully(body, head + 7, 1) < 1) throw PictureError("the bitmap tag is too short");
            colours_ = static_cast<unsigned>(head[7]) + 1u;
        } else if (format_ == 4) {
            if (withAlpha_)
                throw PictureError("15-bit pixels are not allowed in a bitmap with alpha");
        } else if (format_ != 5) {
            throw PictureError("unknown bitmap format " + std::to_string(format_));
        }
        if (width_ == 0 || height_ == 0) throw PictureError("the bitmap has no pixels");
        inflater_.emplace(body);
        if (format_ == 3) {
            const unsigned entry = withAlpha_ ? 4u : 3u;
            std::vector<std::uint8_t> table(colours_ * entry);
            inflater_->readExact(table.data(), table.size());
            palette_.assign(256 * 4, 0);  // indices past the table: transparent black
            for (unsigned i = 0; i < colours_; ++i) {
                std::uint8_t r = table[i * entry], g = table[i * entry + 1],
                             b = table[i * entry + 2];
                std::uint8_t a = withAlpha_ ? table[i * entry + 3] : 255;
                StoreColour(&palette_[i * 4], r, g, b, a);
            }
            stride_ = (width_ + 3u) & ~3u;
        } else if (format_ == 4) {
            stride_ = (width_ * 2u + 3u) & ~3u;
        } else {
            stride_ = width_ * 4u;
        }
        raw_.resize(stride_);
    }

    unsigned width() const { return width_; }
    unsigned height() const { return height_; }
    bool withAlpha() const { return withAlpha_; }

    void nextRow(std::uint8_t* row) {
        inflater_->readExact(raw_.data(), raw_.size());
        const unsigned channels = withAlpha_ ? 4u : 3u;
        for (unsigned x = 0; x < width_; ++x) {
            std::uint8_t rgba[4];
            if (format_ == 3) {
                const std::uint8_t* c = &palette_[raw_[x] * 4u];
                rgba[0] = c[0], rgba[1] = c[1], rgba[2] = c[2], rgba[3] = c[3];
            } else if (format_ == 4) {
                // Big-endian 16 bits: 1 unused, then 5 bits each of red, green, blue.
                unsigned v = (raw_[2 * x] << 8) | raw_[2 * x + 1];
                rgba[0] = Expand5((v >> 10) & 31u);
                rgba[1] = Expand5((v >> 5) & 31u);
                rgba[2] = Expand5(v & 31u);
                rgba[3] = 255;
            } else {
                const std::uint8_t* p = &raw_[4u * x];
                StoreColour(rgba, p[1], p[2], p[3], withAlpha_ ? p[0] : 255);
            }
            for (unsigned c = 0; c < channels; ++c) row[x * channels + c] = rgba[c];
        }
    }

  private:
    static std::uint8_t Expand5(unsigned v) {
        return static_cast<std::uint8_t>((v << 3) | (v >> 2));
    }

    // Undoes the premultiplied alpha of the second tag; opaque colours pass unchanged.
    void StoreColour(std::uint8_t* out, unsigned r, unsigned g, unsigned b, unsigned a) const {
        if (withAlpha_ && a < 255) {
            auto undo = [a](unsigned c) -> std::uint8_t {
                if (a == 0) return 0;
                unsigned v = (c * 255u + a / 2u) / a;
                return static_cast<std::uint8_t>(v > 255u ? 255u : v);
            };
            r = undo(r), g = undo(g), b = undo(b);
        }
        out[0] = static_cast<std::uint8_t>(r);
        out[1] = static_cast<std::uint8_t>(g);
        out[2] = static_cast<std::uint8_t>(b);
        out[3] = static_cast<std::uint8_t>(a);
    }

    bool withAlpha_;
    unsigned format_ = 0;
    unsigned width_ = 0;
    unsigned height_ = 0;
    unsigned colours_ = 0;
    unsigned stride_ = 0;
    std::vector<std::uint8_t> palette_;
    std::vector<std::uint8_t> raw_;
    std::optional<BitmapInflater> inflater_;
};

// Everything between setjmp and a longjmp out of libpng lives in this frame
// or in libpng's own; the row source is only called between libpng calls, so
// no C++ destructor is ever skipped. Returns false after a libpng error.
bool EncodeRows(png_structp png, png_infop info, RowSource& rows, std::uint8_t* row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, rows.width(), rows.height(), 8,
                 rows.withAlpha() ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (unsigned y = 0; y < rows.height(); ++y) {
        rows.nextRow(row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

void WriteLosslessAsPng(ByteSource& body, bool withAlpha, ByteSink& out) {
    RowSource rows(body, withAlpha);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rows.width()) * (withAlpha ? 4u : 3u));

    PngWriteState state{&out, {}, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
    if (!png) throw PictureError("cannot start the PNG encoder");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw PictureError("cannot start the PNG encoder");
    }
    struct Holder {
        png_structp* png;
        png_infop* info;
        ~Holder() { png_destroy_write_struct(png, info); }
    } holder{&png, &info};
    png_set_write_fn(png, &state, PngWrite, PngFlush);
    // A bitmap may be up to 65535 pixels wide and high; libpng's default
    // limit for writing is lower.
    png_set_user_limits(png, 0x7fffffffL, 0x7fffffffL);

    if (!EncodeRows(png, info, rows, row.data())) {
        if (state.sinkFailure) std::rethrow_exception(state.sinkFailure);
        throw PictureError(state.error);
    }
}

}  // namespace glimmer::swf
