/*
 * Decodes PNG and JPEG bytes held in memory into raw pixel rows, and turns bytes into a SHA-256
 * text, so that pictures can be compared by content. Both decoders report through DecodedImage: ok
 * is set last, once the pixels are complete, and a failure returns early with the library's
 * message in error. JPEG takes two passes over the same bytes, one for the size and one for the
 * pixels, with the buffer allocated between them.
 */
#include "ImageDecoding.h"

#include <jpeglib.h>
#include <openssl/evp.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace glimmer::test {

DecodedImage DecodePng(const std::string& file) {
    DecodedImage image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) {
        image.error = png.message;
        return image;
    }
    // The format has to be set before PNG_IMAGE_SIZE, which computes from it: a 2x2 picture as
    // RGBA needs 16 bytes.
    png.format = PNG_FORMAT_RGBA;
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        image.error = png.message;
        return image;
    }
    image.width = png.width;
    image.height = png.height;
    image.ok = true;
    return image;
}

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return. The cast back to JpegError works because
// manager is its first member.
void OnJpegError(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

// Only C objects live in this frame, so the longjmp skips no destructor.
bool DecodeJpegInto(const std::string& file, unsigned& width, unsigned& height,
                    unsigned char* pixels, std::size_t capacity, JpegError& error, bool sizeOnly) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    width = info.image_width;
    height = info.image_height;
    if (!sizeOnly) {
        jpeg_start_decompress(&info);
        std::size_t stride = static_cast<std::size_t>(info.output_width) * 3;
        while (info.output_scanline < info.output_height) {
            // Stops before a row would pass the end of the buffer. jpeg_finish_decompress then
            // raises an error for the unread rows, so the call returns false.
            if ((info.output_scanline + 1) * stride > capacity) break;
            unsigned char* row = pixels + info.output_scanline * stride;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

DecodedImage DecodeJpeg(const std::string& file) {
    DecodedImage image;
    JpegError error{};
    if (!DecodeJpegInto(file, image.width, image.height, nullptr, 0, error, true)) {
        image.error = error.message;
        return image;
    }
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    if (!DecodeJpegInto(file, image.width, image.height,
                        reinterpret_cast<unsigned char*>(image.pixels.data()), image.pixels.size(),
                        error, false)) {
        image.error = error.message;
        return image;
    }
    image.ok = true;
    return image;
}

std::string Sha256Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string text;
    // High half first: the byte 0xAF gives "af", and the 32 bytes of a digest give 64 characters.
    for (unsigned i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

}  // namespace glimmer::test
