/*
 * Writes one picture as a TIFF through libtiff, onto a descriptor the caller owns and under a byte
 * limit. Both constructors open the file and set its tags; then either rows go in one by one to be
 * deflated, or ready-made fax data is stored as it is, and finish() writes the directory that
 * makes the file readable. The callbacks and the writer share an Io, where the callbacks leave
 * what went wrong, and fail() turns that into an exception.
 */
#include "TiffPictureWriter.h"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <tiffio.h>

#include "ExtractionBounds.h"

namespace glimmer {

struct TiffPictureWriter::Io {
    int fd = -1;
    std::uint64_t maxBytes = UINT64_MAX;
    bool overBudget = false;
    std::string message;
};

namespace {

using Io = TiffPictureWriter::Io;

tmsize_t ReadProc(thandle_t handle, void* data, tmsize_t size) {
    return ::read(static_cast<Io*>(handle)->fd, data, static_cast<std::size_t>(size));
}

// The limit is held against the end position of the write, not a running sum, so going back to
// patch the header is not counted twice. With maxBytes 1000, 20 bytes at 980 pass and 20 at 990
// are refused.
tmsize_t WriteProc(thandle_t handle, void* data, tmsize_t size) {
    Io* io = static_cast<Io*>(handle);
    const off_t at = ::lseek(io->fd, 0, SEEK_CUR);
    if (at < 0) return -1;
    if (static_cast<std::uint64_t>(at) + static_cast<std::uint64_t>(size) > io->maxBytes) {
        io->overBudget = true;
        return -1;
    }
    const char* bytes = static_cast<const char*>(data);
    tmsize_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(io->fd, bytes + done, static_cast<std::size_t>(size - done));
        // The short count is enough for libtiff to treat the write as failed.
        if (n <= 0) return done > 0 ? done : -1;
        done += n;
    }
    return done;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    const off_t at = ::lseek(static_cast<Io*>(handle)->fd, static_cast<off_t>(offset), whence);
    return at < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(at);
}

// The descriptor belongs to the caller's AtomicFile.
int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t handle) {
    struct stat st {};
    return ::fstat(static_cast<Io*>(handle)->fd, &st) == 0 ? static_cast<toff_t>(st.st_size) : 0;
}

// Returning 0 declines memory mapping, so libtiff keeps to the read and seek callbacks.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Keeps the first message only, since later ones tend to be consequences of it. Returning 1 marks
// the error as handled, which stops libtiff from passing it to its global handler.
int OnError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    Io* io = static_cast<Io*>(user);
    if (io->message.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        io->message = std::string(module ? module : "libtiff") + ": " + text;
    }
    return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* Tif(void* handle) { return static_cast<TIFF*>(handle); }

}  // namespace

// Rounds up to whole bytes: 10 pixels of one 1-bit sample are 10 bits, (10 + 7) / 8 = 2 bytes.
std::size_t TiffPictureWriter::RowBytes(const TiffRasterLayout& layout) {
    return (static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.samplesPerPixel) *
                static_cast<std::size_t>(layout.bitsPerSample) + 7) / 8;
}

void TiffPictureWriter::open(int fd, std::uint64_t maxBytes) {
    // libtiff keeps this address for its callbacks, so the Io must exist before the open and
    // outlive the TIFF handle.
    io_ = std::make_unique<Io>();
    io_->fd = fd;
    io_->maxBytes = maxBytes;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, io_.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, io_.get());
    tiff_ = TIFFClientOpenExt("picture", "w", io_.get(), ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                              MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    if (!tiff_) fail("cannot start the TIFF");
}

// The limit is checked first: libtiff sees just a failed write and may have left a message of its
// own, which would otherwise hide the cut.
void TiffPictureWriter::fail(const std::string& what) {
    if (io_ && io_->overBudget) throw ExtractionCut(ExtractionCut::Why::OutputLimit, "the output limit was reached");
    throw std::runtime_error("TIFF: " + (io_ && !io_->message.empty() ? io_->message : what));
}

TiffPictureWriter::TiffPictureWriter(int fd, std::uint64_t maxBytes, const TiffRasterLayout& layout) {
    open(fd, maxBytes);
    TIFF* tif = Tif(tiff_);
    bitsPerSample_ = layout.bitsPerSample;
    rowBytes_ = RowBytes(layout);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, layout.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, layout.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bitsPerSample);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, layout.samplesPerPixel);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (layout.photometric == TiffRasterLayout::Photometric::CieLab) {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CIELAB);
        if (layout.whitePoint) {
            float white[2] = {layout.whitePoint->first, layout.whitePoint->second};
            TIFFSetField(tif, TIFFTAG_WHITEPOINT, white);
        }
    } else {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    }
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // The default strip size is worked out from the width, samples, depth and compression, so
    // those tags must be set before it.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (!layout.iccProfile.empty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(layout.iccProfile.size()),
                     layout.iccProfile.data());
}

TiffPictureWriter::TiffPictureWriter(int fd, std::uint64_t maxBytes, const TiffFaxLayout& layout) {
    open(fd, maxBytes);
    TIFF* tif = Tif(tiff_);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, layout.columns);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, layout.rows);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.zeroIsWhite ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    // One strip holds the whole picture, because the coded data is not decoded and so cannot be
    // split at row boundaries.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, layout.rows);
    // A negative k is Group 4; 0 is Group 3 coded in one dimension, and above 0 Group 3 with
    // two-dimensional rows.
    if (layout.k < 0) {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    } else {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
        std::uint32_t options = 0;
        if (layout.k > 0) options |= GROUP3OPT_2DENCODING;
        if (layout.byteAligned) options |= GROUP3OPT_FILLBITS;
        TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, options);
    }
}

TiffPictureWriter::~TiffPictureWriter() {
    // TIFFCleanup frees the handle without flushing, so a writer dropped before finish() leaves an
    // incomplete file.
    if (tiff_) TIFFCleanup(Tif(tiff_));
}

void TiffPictureWriter::writeRow(const unsigned char* row) {
    const unsigned char* samples = row;
    // Rows come with big-endian samples. On a little-endian host the bytes 12 34 would read as
    // 0x3412, so they are swapped in a copy, the caller's row being const.
    if (bitsPerSample_ == 16 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
        // TIFF samples are in the file's byte order, which libtiff makes the host's.
        swapped_.assign(reinterpret_cast<const char*>(row), rowBytes_);
        TIFFSwabArrayOfShort(reinterpret_cast<std::uint16_t*>(swapped_.data()), rowBytes_ / 2);
        samples = reinterpret_cast<const unsigned char*>(swapped_.data());
    }
    if (TIFFWriteScanline(Tif(tiff_), const_cast<unsigned char*>(samples), row_++, 0) < 0) fail("cannot write a row");
}

// Bypasses the encoder. Each call adds to the end of strip 0, so chunks must come in stream order.
void TiffPictureWriter::appendFaxData(const unsigned char* data, std::size_t size) {
    if (TIFFWriteRawStrip(Tif(tiff_), 0, const_cast<unsigned char*>(data), static_cast<tmsize_t>(size)) < 0)
        fail("cannot write the fax data");
}

void TiffPictureWriter::finish() {
    TIFF* tif = Tif(tiff_);
    if (!TIFFWriteDirectory(tif)) fail("cannot write the directory");
    // Catches an overrun noted along the way even if the directory call reported success; with
    // overBudget set, fail() throws the cut and ignores its text.
    if (io_->overBudget) fail("");
}

}  // namespace glimmer
