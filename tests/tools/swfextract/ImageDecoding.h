#pragma once
// Decoding pictures in the tests, to check what the tool wrote.

#include <string>

namespace glimmer::test {

struct DecodedImage {
    bool ok = false;
    std::string error;
    unsigned width = 0, height = 0;
    std::string pixels;  // RGBA for PNG, RGB for JPEG, row after row
};

DecodedImage DecodePng(const std::string& file);
DecodedImage DecodeJpeg(const std::string& file);

std::string Sha256Hex(const std::string& data);

}  // namespace glimmer::test
