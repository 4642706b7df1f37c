#pragma once
// Writes a TIFF into an open file descriptor (an AtomicFile's), as long as
// the file stays within a byte budget: a CMYK or CIELAB raster row by row, or fax data
// (CCITT group 3 or 4) wrapped unchanged as the one strip of a TIFF of its
// parameters. libtiff seeks back to finish the header, so the budget is on
// the file's size, not on the bytes passed in.
//
// Every call throws ExtractionCut (OutputLimit) when the budget would be passed
// and std::runtime_error with libtiff's message on any other failure.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace glimmer {

struct TiffRasterLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitsPerSample = 8;     // 1, 2, 4, 8, 16
    enum class Photometric { Cmyk, CieLab } photometric = Photometric::Cmyk;
    int samplesPerPixel = 4;   // 4 with CMYK, 3 with CIELAB (a* and b* signed)
    std::string iccProfile;    // embedded when not empty
    std::optional<std::pair<float, float>> whitePoint;  // chromaticity x, y
};

struct TiffFaxLayout {
    std::uint32_t columns = 1728;
    std::uint32_t rows = 0;
    int k = 0;                 // < 0: group 4; 0: group 3 one-dimensional; > 0: group 3 two-dimensional
    bool byteAligned = false;  // group 3 lines begin on a byte
    bool zeroIsWhite = true;   // how the decoded bits are meant: the photometric interpretation
};

class TiffPictureWriter {
public:
    // A raster TIFF: rows follow with writeRow.
    TiffPictureWriter(int fd, std::uint64_t maxBytes, const TiffRasterLayout& layout);
    // A fax TIFF: the fax data follows with appendFaxData.
    TiffPictureWriter(int fd, std::uint64_t maxBytes, const TiffFaxLayout& layout);
    ~TiffPictureWriter();
    TiffPictureWriter(const TiffPictureWriter&) = delete;
    TiffPictureWriter& operator=(const TiffPictureWriter&) = delete;

    static std::size_t RowBytes(const TiffRasterLayout& layout);
    // One row of samples, packed as in the document; 16-bit samples come
    // big-endian and are put in the file's byte order.
    void writeRow(const unsigned char* row);
    void appendFaxData(const unsigned char* data, std::size_t size);
    // Writes the directory; the file is complete after it.
    void finish();

    struct Io;

private:
    std::unique_ptr<Io> io_;
    void* tiff_ = nullptr;
    std::uint32_t row_ = 0;
    int bitsPerSample_ = 1;
    std::size_t rowBytes_ = 0;
    std::string swapped_;
    void open(int fd, std::uint64_t maxBytes);
    [[noreturn]] void fail(const std::string& what);
};

}  // namespace glimmer
