#pragma once
// How one image XObject of a PDF becomes a picture file, and writing it.
//
// A stream that is a file format on its own is written as stored, after
// qpdf has undone any general filters around it: DCTDecode as JPEG (.jpg),
// JPXDecode as JPEG 2000 (.jp2), CCITTFaxDecode wrapped unchanged in a TIFF
// of its parameters (.tif). Anything else is decoded by qpdf and written
// losslessly: grey, RGB, indexed and ICC-based (1 or 3 components) as PNG
// with the profile embedded, CMYK and 4-component ICC as TIFF (RGB and CMYK
// of 1, 2 or 4 bits widened to 8, each value scaled exactly). JBIG2 is
// decoded with libjbig2dec (its global segments first) and written as a
// 1-bit PNG. 8-bit Lab whose a* and b* range over -128..127 is written as
// a CIELAB TIFF. Colour spaces without a lossless home (Lab of other ranges,
// Separation, DeviceN, indexed over CMYK or Lab) are not written.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "AtomicFile.h"
#include "ExtractionBounds.h"

namespace glimmer {

struct PdfPicturePlan {
    enum class Form { Jpeg, Jpeg2000, FaxTiff, Png, Tiff, Jbig2, None } form = Form::None;
    std::string suffix;  // ".jpg", ".jp2", ".tif", ".png"; empty with None
    std::string whyNot;  // with None: why it is not written ("the colour space /Lab", ...)
    bool unsupported = false;  // with None: a kind we do not write, not a damaged one
    // The soft mask (or stencil mask) drawn with the picture, if any.
    std::optional<QPDFObjectHandle> mask;
};

PdfPicturePlan PlanPdfPicture(QPDFObjectHandle image);

// The picture's data could not be read or decoded; the message says why.
class PdfPictureUnreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the picture to target through a temporary file: the target only
// ever shows a complete picture. Returns the bytes written. Throws
// ExtractionCut (output limit, stop), PdfPictureUnreadable, and
// std::system_error when the file cannot be written. The image's stream
// dictionary may be changed in memory (its last filter is taken off to copy
// the stored data); nothing is written back to the document.
std::uint64_t SavePdfPicture(QPDF& pdf, QPDFObjectHandle image, const PdfPicturePlan& plan,
                             const FileTarget& target, const ExtractionBounds& bounds);

}  // namespace glimmer
