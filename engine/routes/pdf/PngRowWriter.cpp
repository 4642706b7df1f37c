#include "PngRowWriter.h"

#include <csetjmp>
#include <stdexcept>

#include <png.h>

namespace glimmer {

struct PngRowWriter::State {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Output output;
    std::exception_ptr outputError;  // what the output threw
    std::string message;             // libpng's error
};

namespace {

void OnWrite(png_structp png, png_bytep data, png_size_t size) {
    auto* state = static_cast<PngRowWriter::State*>(png_get_io_ptr(png));
    try {
        state->output(data, size);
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
    state_->output = std::move(output);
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
