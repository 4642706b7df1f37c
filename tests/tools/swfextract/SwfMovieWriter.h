#pragma once
// A small writer of Flash movies for the swfextract tests: a frame header,
// the tags given, an End tag, stored (FWS), zlib (CWS) or LZMA (ZWS).

#include <cstdint>
#include <string>

namespace glimmer::test {

std::string Le16(unsigned v);
std::string Le32(std::uint32_t v);
std::string Deflate(const std::string& data);

class SwfMovieWriter {
  public:
    // longForm: the 32-bit length field even for a short body.
    SwfMovieWriter& tag(unsigned code, const std::string& body, bool longForm = false);
    // The movie with an End tag; signature 'F', 'C' or 'Z'.
    std::string finish(char signature, unsigned version = 10) const;
    // The movie as stored, without an End tag (for cut-off movies).
    std::string bodyWithoutEnd() const { return tags_; }

  private:
    std::string tags_;
};

// Tag bodies.
std::string DefineBits(unsigned id, const std::string& jpeg);
std::string DefineBitsJpeg2(unsigned id, const std::string& data);
std::string DefineBitsJpeg3(unsigned id, const std::string& data, const std::string& alphaPlane);
std::string DefineBitsJpeg4(unsigned id, const std::string& data, const std::string& alphaPlane);
// format 3: colourTable + rows; 4 and 5: rows. Rows must carry their padding.
std::string DefineBitsLossless(unsigned id, unsigned format, unsigned width, unsigned height,
                               unsigned colours, const std::string& bitmapData);

}  // namespace glimmer::test
