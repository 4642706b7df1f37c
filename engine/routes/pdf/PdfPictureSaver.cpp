#include "PdfPictureSaver.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>
#include <sys/stat.h>

#include "AtomicFile.h"
#include "PdfStreamSink.h"
#include "ExtractionBounds.h"
#include "Jbig2Decoder.h"
#include "PngRowWriter.h"
#include "TiffPictureWriter.h"

namespace glimmer {

namespace {

// The largest side we take, and the most a row may hold: a row is held in
// memory while it passes to its writer.
constexpr std::int64_t kMaxSide = 1 << 24;
constexpr std::size_t kMaxRowBytes = 64u << 20;
// ICC profiles and palettes are read into memory; real ones are far smaller.
constexpr std::size_t kMaxProfileBytes = 16u << 20;
constexpr std::size_t kMaxLookupBytes = 4096;
// A JBIG2 page is decoded whole in memory: the largest declared page we
// decode (a gigapixel bilevel scan; an A0 sheet at 600 dpi is half of it),
// and what the decoder may allocate beside two pages' worth (the page and a
// region as large): its input, symbol and pattern dictionaries. At most
// 64 MiB + 2 x 128 MiB for one picture.
constexpr std::size_t kMaxJbig2PageBytes = 128u << 20;
constexpr std::size_t kJbig2Overhead = 64u << 20;

// A picture's bytes on their way to its file, gathered into blocks: qpdf
// hands a stored picture on in 10 KB pieces and libpng writes a chunk in
// three calls, where a block of 256 KB goes to the file in one write and
// to the digest's helper thread without a copy (AtomicFile::buffer). The
// output limit counts the bytes given, written or still held.
class PictureOutput {
public:
    static constexpr std::size_t kBlock = 256 * 1024;

    PictureOutput(AtomicFile& file, std::uint64_t maxBytes) : file_(file), maxBytes_(maxBytes) {}

    void operator()(const void* data, std::size_t size) {
        if (file_.size() + held_ + size > maxBytes_)
            throw ExtractionCut(ExtractionCut::Why::OutputLimit, "the output limit was reached");
        const char* from = static_cast<const char*>(data);
        while (size > 0) {
            if (!block_) block_ = file_.buffer(kBlock);
            const std::size_t n = std::min(size, kBlock - held_);
            std::memcpy(block_ + held_, from, n);
            held_ += n;
            from += n;
            size -= n;
            if (held_ == kBlock) flush();
        }
    }

    // Writes what is held; before the file is looked at or committed.
    void flush() {
        if (held_ > 0) file_.writeBuffer(held_);
        block_ = nullptr;
        held_ = 0;
    }

private:
    AtomicFile& file_;
    std::uint64_t maxBytes_;
    char* block_ = nullptr;
    std::size_t held_ = 0;
};

std::string CanonicalFilter(const std::string& name) {
    static const std::pair<const char*, const char*> kAbbreviations[] = {
        {"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"}, {"/LZW", "/LZWDecode"},
        {"/Fl", "/FlateDecode"},     {"/RL", "/RunLengthDecode"}, {"/CCF", "/CCITTFaxDecode"},
        {"/DCT", "/DCTDecode"}};
    for (const auto& [shortName, longName] : kAbbreviations)
        if (name == shortName) return longName;
    return name;
}

// The filters qpdf undoes without judging the picture: they wrap the
// stored data, they are no picture format.
bool IsGeneralFilter(const std::string& name) {
    return name == "/ASCIIHexDecode" || name == "/ASCII85Decode" || name == "/LZWDecode" ||
           name == "/FlateDecode" || name == "/RunLengthDecode";
}

struct Filters {
    std::vector<std::string> names;
    std::vector<QPDFObjectHandle> parms;  // null handles where there are none
    bool valid = true;
};

Filters ReadFilters(QPDFObjectHandle dict) {
    Filters filters;
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isName()) {
        filters.names.push_back(CanonicalFilter(filter.getName()));
    } else if (filter.isArray()) {
        for (QPDFObjectHandle item : filter.aitems()) {
            if (!item.isName()) {
                filters.valid = false;
                return filters;
            }
            filters.names.push_back(CanonicalFilter(item.getName()));
        }
    } else if (!filter.isNull()) {
        filters.valid = false;
        return filters;
    }
    QPDFObjectHandle parms = dict.getKey("/DecodeParms");
    filters.parms.assign(filters.names.size(), QPDFObjectHandle::newNull());
    if (parms.isDictionary() && !filters.names.empty()) {
        filters.parms[0] = parms;
    } else if (parms.isArray()) {
        for (std::size_t i = 0; i < filters.names.size() && i < static_cast<std::size_t>(parms.getArrayNItems()); ++i)
            filters.parms[i] = parms.getArrayItem(static_cast<int>(i));
    }
    return filters;
}

std::optional<std::int64_t> IntegerKey(QPDFObjectHandle dict, const char* key) {
    QPDFObjectHandle value = dict.isDictionary() ? dict.getKey(key) : QPDFObjectHandle::newNull();
    if (value.isInteger()) return value.getIntValue();
    // Some writers put whole numbers as reals.
    if (value.isReal()) return static_cast<std::int64_t>(value.getNumericValue());
    return std::nullopt;
}

bool BoolKey(QPDFObjectHandle dict, const char* key, bool otherwise) {
    QPDFObjectHandle value = dict.isDictionary() ? dict.getKey(key) : QPDFObjectHandle::newNull();
    return value.isBool() ? value.getBoolValue() : otherwise;
}

// Reads a small stream (a profile, a palette) decoded, up to limit bytes.
std::string ReadSmallStream(QPDFObjectHandle stream, std::size_t limit) {
    std::string data;
    PdfStreamSink sink(
        [&](const unsigned char* bytes, std::size_t size) {
            if (data.size() + size > limit) throw PdfPictureUnreadable("a profile or palette is too large");
            data.append(reinterpret_cast<const char*>(bytes), size);
        },
        nullptr);
    bool attempted = false;
    const bool ok = stream.pipeStreamData(&sink, &attempted, 0, qpdf_dl_specialized, true, false);
    sink.rethrow();
    if (!ok) throw PdfPictureUnreadable("a profile or palette could not be read");
    return data;
}

struct Space {
    enum class Family { Gray, Rgb, Cmyk, Lab, Indexed, Other } family = Family::Other;
    std::string name;         // for the note on what is not written
    QPDFObjectHandle icc;     // the ICC profile's stream, if any
    Family base = Family::Other;  // Indexed: the base's family
    int entries = 0;              // Indexed: hival + 1
    QPDFObjectHandle lookup;      // Indexed: a string or a stream
    QPDFObjectHandle labDict;     // Lab: its dictionary (/WhitePoint, /Range)
};

Space ReadSpace(QPDFObjectHandle space, int depth) {
    Space result;
    if (space.isName()) {
        const std::string name = space.getName();
        result.name = name;
        if (name == "/DeviceGray" || name == "/G" || name == "/CalGray") result.family = Space::Family::Gray;
        if (name == "/DeviceRGB" || name == "/RGB" || name == "/CalRGB") result.family = Space::Family::Rgb;
        if (name == "/DeviceCMYK" || name == "/CMYK") result.family = Space::Family::Cmyk;
        return result;
    }
    if (!space.isArray() || space.getArrayNItems() < 1 || !space.getArrayItem(0).isName()) {
        result.name = "an unreadable colour space";
        return result;
    }
    const std::string kind = space.getArrayItem(0).getName();
    result.name = kind;
    if (kind == "/CalGray") result.family = Space::Family::Gray;
    if (kind == "/CalRGB") result.family = Space::Family::Rgb;
    if (kind == "/Lab" && space.getArrayNItems() >= 2 && space.getArrayItem(1).isDictionary()) {
        result.family = Space::Family::Lab;
        result.labDict = space.getArrayItem(1);
    }
    if (kind == "/ICCBased" && space.getArrayNItems() >= 2 && space.getArrayItem(1).isStream()) {
        QPDFObjectHandle profile = space.getArrayItem(1);
        const std::optional<std::int64_t> n = IntegerKey(profile.getDict(), "/N");
        if (n == 1) result.family = Space::Family::Gray;
        if (n == 3) result.family = Space::Family::Rgb;
        if (n == 4) result.family = Space::Family::Cmyk;
        if (result.family != Space::Family::Other) result.icc = profile;
    }
    if ((kind == "/Indexed" || kind == "/I") && depth == 0 && space.getArrayNItems() >= 4) {
        const Space base = ReadSpace(space.getArrayItem(1), depth + 1);
        QPDFObjectHandle hival = space.getArrayItem(2);
        QPDFObjectHandle lookup = space.getArrayItem(3);
        const bool paletteBase = base.family == Space::Family::Gray || base.family == Space::Family::Rgb ||
                                 base.family == Space::Family::Cmyk;
        if (paletteBase && hival.isInteger() &&
            hival.getIntValue() >= 0 && hival.getIntValue() <= 255 && (lookup.isString() || lookup.isStream())) {
            result.family = Space::Family::Indexed;
            result.base = base.family;
            result.entries = static_cast<int>(hival.getIntValue()) + 1;
            result.lookup = lookup;
        }
    }
    return result;
}

// A decoded picture's shape, and what it is written as.
struct Raster {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bits = 8;
    Space space;
    bool tiff = false;
    std::size_t samples = 1;  // per pixel
    // RGB and CMYK of 1, 2 or 4 bits are written as 8 bits, each value
    // scaled exactly: PNG has no such RGB, and libtiff's RGBA reader (like
    // most readers) takes no separated TIFF of fewer bits than 8.
    bool widen = false;
    std::size_t rowBytes = 0;
    bool inverted = false;  // a Decode array of [1 0] for every component
};

// A Decode array that swaps the ends of every component ([1 0], as some
// writers put on soft masks): the picture is written as the document shows
// it, which turns no value into another's place.
bool InvertingDecode(QPDFObjectHandle dict, std::size_t components) {
    QPDFObjectHandle decode = dict.getKey("/Decode");
    if (!decode.isArray() || static_cast<std::size_t>(decode.getArrayNItems()) != 2 * components) return false;
    for (std::size_t i = 0; i < components; ++i) {
        QPDFObjectHandle low = decode.getArrayItem(static_cast<int>(2 * i));
        QPDFObjectHandle high = decode.getArrayItem(static_cast<int>(2 * i + 1));
        if (!low.isNumber() || !high.isNumber() || low.getNumericValue() != 1 || high.getNumericValue() != 0)
            return false;
    }
    return true;
}

// Whether the array holds just these numbers (a missing array: the defaults).
bool NumbersAre(QPDFObjectHandle array, const std::vector<double>& values, bool missingIs) {
    if (array.isNull()) return missingIs;
    if (!array.isArray() || static_cast<std::size_t>(array.getArrayNItems()) != values.size()) return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        QPDFObjectHandle item = array.getArrayItem(static_cast<int>(i));
        if (!item.isNumber() || item.getNumericValue() != values[i]) return false;
    }
    return true;
}

// 8-bit Lab whose a* and b* range over -128..127 maps onto TIFF's CIELAB
// sample for sample (L* scaled the same, a* and b* the signed bytes); of
// other ranges no integer sample keeps the value.
bool LabFitsTiff(QPDFObjectHandle dict, Space space, int bits) {
    const std::vector<double> range{-128, 127, -128, 127};
    return bits == 8 && NumbersAre(space.labDict.getKey("/Range"), range, false) &&
           NumbersAre(dict.getKey("/Decode"), {0, 100, -128, 127, -128, 127}, true);
}

// The raster of an image dictionary, or why it is not written (and whether
// because we do not write such pictures, or because it is damaged).
std::optional<Raster> ReadRaster(QPDFObjectHandle dict, std::string& whyNot, bool& unsupported) {
    Raster raster;
    const std::optional<std::int64_t> width = IntegerKey(dict, "/Width");
    const std::optional<std::int64_t> height = IntegerKey(dict, "/Height");
    if (!width || !height || *width < 1 || *height < 1 || *width > kMaxSide || *height > kMaxSide) {
        whyNot = "its width or height is missing or out of range";
        return std::nullopt;
    }
    raster.width = static_cast<std::uint32_t>(*width);
    raster.height = static_cast<std::uint32_t>(*height);
    if (BoolKey(dict, "/ImageMask", false)) {
        raster.bits = 1;
        raster.space.family = Space::Family::Gray;
    } else {
        raster.space = ReadSpace(dict.getKey("/ColorSpace"), 0);
        const std::optional<std::int64_t> bits = IntegerKey(dict, "/BitsPerComponent");
        if (!bits || (*bits != 1 && *bits != 2 && *bits != 4 && *bits != 8 && *bits != 16)) {
            whyNot = "its bits per component are missing or not 1, 2, 4, 8 or 16";
            return std::nullopt;
        }
        raster.bits = static_cast<int>(*bits);
    }
    unsupported = true;
    std::size_t samples = 1;
    switch (raster.space.family) {
        case Space::Family::Gray: break;
        case Space::Family::Rgb:
            samples = 3;
            raster.widen = raster.bits < 8;
            break;
        case Space::Family::Cmyk:
            samples = 4;
            raster.tiff = true;
            raster.widen = raster.bits < 8;
            break;
        case Space::Family::Lab:
            samples = 3;
            raster.tiff = true;
            if (!LabFitsTiff(dict, raster.space, raster.bits)) {
                whyNot = "the colour space /Lab of " + std::to_string(raster.bits) +
                         " bits with a range no TIFF keeps";
                return std::nullopt;
            }
            break;
        case Space::Family::Indexed:
            if (raster.bits > 8) {
                whyNot = "a palette picture with 16 bits per index";
                return std::nullopt;
            }
            if (raster.space.base == Space::Family::Cmyk) {
                whyNot = "a palette of CMYK colours";
                return std::nullopt;
            }
            break;
        case Space::Family::Other:
            whyNot = "the colour space " + raster.space.name;
            return std::nullopt;
    }
    raster.samples = samples;
    if (raster.space.family != Space::Family::Indexed && raster.space.family != Space::Family::Lab)
        raster.inverted = InvertingDecode(dict, samples);
    raster.rowBytes = (static_cast<std::size_t>(raster.width) * samples * static_cast<std::size_t>(raster.bits) + 7) / 8;
    if (raster.rowBytes > kMaxRowBytes) {
        whyNot = "rows too large";
        return std::nullopt;
    }
    unsupported = false;
    return raster;
}

// Undoes every filter the stream still has, or copies it raw when it has
// none. Throws as SavePdfPicture does.
void Pipe(QPDF& pdf, QPDFObjectHandle stream, const PdfStreamSink::Consumer& consume, bool decode,
          const std::atomic<bool>* stop) {
    pdf.getWarnings();  // only this stream's troubles from here on
    PdfStreamSink sink(consume, stop);
    bool attempted = false;
    const bool ok = stream.pipeStreamData(&sink, &attempted, 0, qpdf_dl_specialized, false, false);
    sink.rethrow();
    if (sink.complete()) {
        pdf.getWarnings();  // qpdf's complaint of our own end of the decoding
        return;
    }
    std::string why = "its data could not be read";
    if (!ok) {
        std::vector<QPDFExc> warnings = pdf.getWarnings();
        if (!warnings.empty()) why += " (" + warnings.front().getMessageDetail() + ")";
        throw PdfPictureUnreadable(why);
    }
    if (decode && !attempted) throw PdfPictureUnreadable("its filters could not be undone");
}

// Leaves the stream with only the filters around its stored format.
void TakeOffLastFilter(QPDFObjectHandle image, const Filters& filters) {
    QPDFObjectHandle dict = image.getDict().shallowCopy();
    if (filters.names.size() <= 1) {
        dict.removeKey("/Filter");
        dict.removeKey("/DecodeParms");
    } else {
        QPDFObjectHandle names = QPDFObjectHandle::newArray();
        QPDFObjectHandle parms = QPDFObjectHandle::newArray();
        for (std::size_t i = 0; i + 1 < filters.names.size(); ++i) {
            names.appendItem(QPDFObjectHandle::newName(filters.names[i]));
            parms.appendItem(filters.parms[i]);
        }
        dict.replaceKey("/Filter", names);
        dict.replaceKey("/DecodeParms", parms);
    }
    image.replaceDict(dict);
}

// Cuts the decoded data into rows for a writer; what comes after the last
// row is left undecoded (PdfStreamComplete).
class RowCutter {
public:
    RowCutter(std::size_t rowBytes, std::uint32_t height, bool invert, std::function<void(const unsigned char*)> emit)
        : rowBytes_(rowBytes), height_(height), invert_(invert), emit_(std::move(emit)) {
        row_.reserve(rowBytes);
    }
    void operator()(const unsigned char* data, std::size_t size) {
        while (size > 0 && done_ < height_) {
            const std::size_t take = std::min(size, rowBytes_ - row_.size());
            row_.insert(row_.end(), data, data + take);
            data += take;
            size -= take;
            if (row_.size() == rowBytes_) {
                if (invert_)
                    for (unsigned char& byte : row_) byte = static_cast<unsigned char>(~byte);
                emit_(row_.data());
                row_.clear();
                ++done_;
            }
        }
        // The rows past the picture's height are never decoded.
        if (done_ == height_) throw PdfStreamComplete();
    }
    void CheckComplete() const {
        if (done_ < height_)
            throw PdfPictureUnreadable("its data ends after " + std::to_string(done_) + " of " +
                                       std::to_string(height_) + " rows");
    }

private:
    std::size_t rowBytes_;
    std::uint32_t height_;
    bool invert_;
    std::function<void(const unsigned char*)> emit_;
    std::vector<unsigned char> row_;
    std::uint32_t done_ = 0;
};

std::string ProfileOf(Space space) {
    if (!space.icc.isStream()) return {};
    try {
        return ReadSmallStream(space.icc, kMaxProfileBytes);
    } catch (const std::exception&) {
        return {};  // the picture without its profile rather than none
    }
}

std::string PaletteOf(Space space) {
    std::string lookup;
    if (space.lookup.isString())
        lookup = space.lookup.getStringValue();
    else
        lookup = ReadSmallStream(space.lookup, kMaxLookupBytes);
    const bool gray = space.base == Space::Family::Gray;
    const std::size_t width = gray ? 1 : 3;
    std::string palette;
    for (int i = 0; i < space.entries; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            const std::size_t at = static_cast<std::size_t>(i) * width + (gray ? 0 : c);
            palette.push_back(at < lookup.size() ? lookup[at] : '\0');
        }
    }
    return palette;
}

// Passes rows of packed samples on in the file's form: as 8-bit samples
// when the raster is widened (value * 255 / (2^bits - 1), exact for 1, 2
// and 4 bits); Lab's a* and b* as TIFF's signed bytes (value - 128).
class RowToFile {
public:
    RowToFile(const Raster& raster, std::function<void(const unsigned char*)> emit)
        : bits_(raster.widen ? static_cast<unsigned>(raster.bits) : 8),
          lab_(raster.space.family == Space::Family::Lab),
          emit_(std::move(emit)) {
        if (raster.widen || lab_) file_.resize(static_cast<std::size_t>(raster.width) * raster.samples);
    }
    void operator()(const unsigned char* row) {
        if (file_.empty()) return emit_(row);
        if (lab_) {
            for (std::size_t i = 0; i < file_.size(); ++i)
                file_[i] = static_cast<unsigned char>(i % 3 == 0 ? row[i] : row[i] ^ 0x80);
            return emit_(file_.data());
        }
        const unsigned max = (1u << bits_) - 1;
        const unsigned scale = 255 / max;
        for (std::size_t i = 0; i < file_.size(); ++i) {
            const std::size_t bit = i * bits_;
            file_[i] = static_cast<unsigned char>(((row[bit / 8] >> (8 - bits_ - bit % 8)) & max) * scale);
        }
        emit_(file_.data());
    }

private:
    unsigned bits_;
    bool lab_;
    std::function<void(const unsigned char*)> emit_;
    std::vector<unsigned char> file_;
};

// Lab's white point (X, Y, Z) as the chromaticity (x, y) TIFF keeps; none
// when it is unreadable.
std::optional<std::pair<float, float>> WhitePointOf(Space space) {
    QPDFObjectHandle white = space.labDict.getKey("/WhitePoint");
    if (!white.isArray() || white.getArrayNItems() != 3) return std::nullopt;
    double xyz[3];
    for (int i = 0; i < 3; ++i) {
        if (!white.getArrayItem(i).isNumber()) return std::nullopt;
        xyz[i] = white.getArrayItem(i).getNumericValue();
    }
    const double sum = xyz[0] + xyz[1] + xyz[2];
    if (!(sum > 0)) return std::nullopt;
    return std::make_pair(static_cast<float>(xyz[0] / sum), static_cast<float>(xyz[1] / sum));
}

PngLayout PngLayoutOf(const Raster& raster) {
    PngLayout layout;
    layout.width = raster.width;
    layout.height = raster.height;
    layout.bitDepth = raster.widen ? 8 : raster.bits;
    layout.colour = raster.space.family == Space::Family::Rgb       ? PngLayout::Colour::Rgb
                    : raster.space.family == Space::Family::Indexed ? PngLayout::Colour::Palette
                                                                    : PngLayout::Colour::Gray;
    if (layout.colour == PngLayout::Colour::Palette) layout.palette = PaletteOf(raster.space);
    layout.iccProfile = ProfileOf(raster.space);
    return layout;
}

// Decodes a JBIG2 picture (its global segments first) and writes it as a
// PNG of its declared size. The decoded bits are 1 for black, where a PDF
// sample of 1 is white: each row is inverted, and back again by an
// inverting Decode array, so the PNG holds the samples the document paints.
void SaveJbig2(QPDF& pdf, QPDFObjectHandle image, const Filters& filters, const Raster& raster,
               const PngRowWriter::Output& write, const std::atomic<bool>* stop) {
    const std::size_t pageBytes = raster.rowBytes * raster.height;
    Jbig2Decoder decoder(kJbig2Overhead + 2 * pageBytes);
    try {
        QPDFObjectHandle parms = filters.parms.back();
        QPDFObjectHandle globals = parms.isDictionary() ? parms.getKey("/JBIG2Globals") : QPDFObjectHandle::newNull();
        if (globals.isStream())
            Pipe(pdf, globals, [&](const unsigned char* data, std::size_t size) { decoder.feedGlobals(data, size); },
                 !ReadFilters(globals.getDict()).names.empty(), stop);
        TakeOffLastFilter(image, filters);
        Pipe(pdf, image, [&](const unsigned char* data, std::size_t size) { decoder.feed(data, size); },
             filters.names.size() > 1, stop);
        const Jbig2Page page = decoder.page();
        if (page.width != raster.width || page.height < raster.height)
            throw PdfPictureUnreadable("its JBIG2 page is " + std::to_string(page.width) + " x " +
                                       std::to_string(page.height) + ", not the " + std::to_string(raster.width) +
                                       " x " + std::to_string(raster.height) + " the picture declares");
        PngRowWriter png(write, PngLayoutOf(raster));
        const unsigned char flip = raster.inverted ? 0x00 : 0xff;
        std::vector<unsigned char> row(raster.rowBytes);
        for (std::uint32_t y = 0; y < raster.height; ++y) {
            if (stop && (y & 1023) == 0 && stop->load())
                throw ExtractionCut(ExtractionCut::Why::Stopped, "the run was stopped");
            const std::uint8_t* from = page.data + static_cast<std::size_t>(y) * page.stride;
            for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>(from[i] ^ flip);
            png.writeRow(row.data());
        }
        png.finish();
    } catch (const Jbig2Error& e) {
        throw PdfPictureUnreadable(e.what());
    }
}

}  // namespace

PdfPicturePlan PlanPdfPicture(QPDFObjectHandle image) {
    PdfPicturePlan plan;
    QPDFObjectHandle dict = image.getDict();
    QPDFObjectHandle smask = dict.getKey("/SMask");
    QPDFObjectHandle mask = dict.getKey("/Mask");
    if (smask.isStream())
        plan.mask = smask;
    else if (mask.isStream())
        plan.mask = mask;

    const Filters filters = ReadFilters(dict);
    if (!filters.valid) {
        plan.whyNot = "its filter list is not readable";
        return plan;
    }
    const std::string last = filters.names.empty() ? std::string() : filters.names.back();
    const bool stored =
        last == "/DCTDecode" || last == "/JPXDecode" || last == "/CCITTFaxDecode" || last == "/JBIG2Decode";
    const std::size_t outer = stored ? filters.names.size() - 1 : filters.names.size();
    for (std::size_t i = 0; i < outer; ++i) {
        if (!IsGeneralFilter(filters.names[i])) {
            plan.whyNot = "the filter " + filters.names[i] + ", which Glimmerdoc does not undo";
            plan.unsupported = true;
            return plan;
        }
    }
    if (last == "/DCTDecode") {
        plan.form = PdfPicturePlan::Form::Jpeg;
        plan.suffix = ".jpg";
    } else if (last == "/JPXDecode") {
        plan.form = PdfPicturePlan::Form::Jpeg2000;
        plan.suffix = ".jp2";
    } else if (last == "/CCITTFaxDecode") {
        plan.form = PdfPicturePlan::Form::FaxTiff;
        plan.suffix = ".tif";
    } else if (last == "/JBIG2Decode") {
        bool unsupported = false;
        std::optional<Raster> raster = ReadRaster(dict, plan.whyNot, unsupported);
        if (!raster) {
            plan.unsupported = unsupported;
            return plan;
        }
        // JBIG2 codes one bit a pixel: a grey (or two-entry palette) picture.
        if (raster->bits != 1 ||
            (raster->space.family != Space::Family::Gray && raster->space.family != Space::Family::Indexed)) {
            plan.whyNot = "a JBIG2 picture with " + std::to_string(raster->bits) + " bits per component in " +
                          raster->space.name;
            return plan;
        }
        if (raster->rowBytes * raster->height > kMaxJbig2PageBytes) {
            plan.whyNot = "a JBIG2 picture larger than Glimmerdoc decodes (" + std::to_string(raster->width) + " x " +
                          std::to_string(raster->height) + ")";
            plan.unsupported = true;
            return plan;
        }
        plan.form = PdfPicturePlan::Form::Jbig2;
        plan.suffix = ".png";
    } else {
        bool unsupported = false;
        std::optional<Raster> raster = ReadRaster(dict, plan.whyNot, unsupported);
        if (!raster) {
            plan.unsupported = unsupported;
            return plan;
        }
        plan.form = raster->tiff ? PdfPicturePlan::Form::Tiff : PdfPicturePlan::Form::Png;
        plan.suffix = raster->tiff ? ".tif" : ".png";
    }
    return plan;
}

std::uint64_t SavePdfPicture(QPDF& pdf, QPDFObjectHandle image, const PdfPicturePlan& plan,
                             const FileTarget& target, const ExtractionBounds& bounds) {
    QPDFObjectHandle dict = image.getDict();
    const Filters filters = ReadFilters(dict);
    AtomicFile file(target);
    PictureOutput output(file, bounds.maxBytes);
    auto write = [&](const void* data, std::size_t size) { output(data, size); };
    switch (plan.form) {
        case PdfPicturePlan::Form::Jpeg:
        case PdfPicturePlan::Form::Jpeg2000: {
            TakeOffLastFilter(image, filters);
            Pipe(pdf, image, write, filters.names.size() > 1, bounds.stop);
            break;
        }
        case PdfPicturePlan::Form::FaxTiff: {
            QPDFObjectHandle parms = filters.parms.back();
            TiffFaxLayout layout;
            layout.k = static_cast<int>(std::clamp<std::int64_t>(IntegerKey(parms, "/K").value_or(0), -1, 1));
            const std::int64_t columns = IntegerKey(parms, "/Columns").value_or(1728);
            std::int64_t rows = IntegerKey(parms, "/Rows").value_or(0);
            if (rows <= 0) rows = IntegerKey(dict, "/Height").value_or(0);
            if (columns < 1 || columns > kMaxSide || rows < 1 || rows > kMaxSide)
                throw PdfPictureUnreadable("its fax columns or rows are missing or out of range");
            layout.columns = static_cast<std::uint32_t>(columns);
            layout.rows = static_cast<std::uint32_t>(rows);
            layout.byteAligned = BoolKey(parms, "/EncodedByteAlign", false);
            // Drawn as the document draws it: BlackIs1 and an inverting
            // Decode array each swap what the decoded bits mean.
            QPDFObjectHandle decode = dict.getKey("/Decode");
            const bool inverted = decode.isArray() && decode.getArrayNItems() >= 1 &&
                                  decode.getArrayItem(0).isNumber() && decode.getArrayItem(0).getNumericValue() == 1;
            layout.zeroIsWhite = BoolKey(parms, "/BlackIs1", false) == inverted;
            TiffPictureWriter tiff(file.descriptor(), bounds.maxBytes, layout);
            TakeOffLastFilter(image, filters);
            Pipe(pdf, image, [&](const unsigned char* data, std::size_t size) { tiff.appendFaxData(data, size); },
                 filters.names.size() > 1, bounds.stop);
            tiff.finish();
            break;
        }
        case PdfPicturePlan::Form::Jbig2: {
            std::string whyNot;
            bool unsupported = false;
            std::optional<Raster> raster = ReadRaster(dict, whyNot, unsupported);
            if (!raster) throw PdfPictureUnreadable(whyNot);
            SaveJbig2(pdf, image, filters, *raster, write, bounds.stop);
            break;
        }
        case PdfPicturePlan::Form::Png:
        case PdfPicturePlan::Form::Tiff: {
            std::string whyNot;
            bool unsupported = false;
            std::optional<Raster> raster = ReadRaster(dict, whyNot, unsupported);
            if (!raster) throw PdfPictureUnreadable(whyNot);
            if (plan.form == PdfPicturePlan::Form::Png) {
                PngRowWriter png(write, PngLayoutOf(*raster));
                RowCutter rows(raster->rowBytes, raster->height, raster->inverted,
                               RowToFile(*raster, [&](const unsigned char* row) { png.writeRow(row); }));
                Pipe(pdf, image, std::ref(rows), !filters.names.empty(), bounds.stop);
                rows.CheckComplete();
                png.finish();
            } else {
                TiffRasterLayout layout;
                layout.width = raster->width;
                layout.height = raster->height;
                layout.bitsPerSample = raster->widen ? 8 : raster->bits;
                if (raster->space.family == Space::Family::Lab) {
                    layout.samplesPerPixel = 3;
                    layout.photometric = TiffRasterLayout::Photometric::CieLab;
                    layout.whitePoint = WhitePointOf(raster->space);
                }
                layout.iccProfile = ProfileOf(raster->space);
                TiffPictureWriter tiff(file.descriptor(), bounds.maxBytes, layout);
                RowCutter rows(raster->rowBytes, raster->height, raster->inverted,
                               RowToFile(*raster, [&](const unsigned char* row) { tiff.writeRow(row); }));
                Pipe(pdf, image, std::ref(rows), !filters.names.empty(), bounds.stop);
                rows.CheckComplete();
                tiff.finish();
            }
            break;
        }
        case PdfPicturePlan::Form::None: throw PdfPictureUnreadable(plan.whyNot);
    }
    output.flush();
    // The TIFF writer writes through the descriptor, past size().
    struct stat st {};
    const std::uint64_t size = ::fstat(file.descriptor(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : file.size();
    file.commit();
    return size;
}

}  // namespace glimmer
