#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include "EngineRun.h"
#include "EngineTestOptions.h"
#include "ExtractionEngine.h"
#include "TestSupport.h"

using namespace glimmer;

namespace {

const std::string kData = GLIMMERDOC_TEST_DATA "/pdf/";

std::string Data(const std::string& name) { return test::ReadFile(kData + name); }

// A TIFF's first strip as stored, its samples decoded row by row, and how
// they are meant.
struct TiffContent {
    std::string rawStrip;
    std::string samples;
    std::uint16_t compression = 0, photometric = 0, samplesPerPixel = 0, bitsPerSample = 0;
    std::uint32_t width = 0, height = 0;
    std::string icc;
};

TiffContent ReadTiff(const std::string& path) {
    TiffContent content;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) {
        ADD_FAILURE() << path << " is no TIFF";
        return content;
    }
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &content.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &content.photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &content.samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &content.bitsPerSample);
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &content.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &content.height);
    std::uint32_t iccSize = 0;
    void* icc = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccSize, &icc)) content.icc.assign(static_cast<char*>(icc), iccSize);
    if (TIFFNumberOfStrips(tif) == 1) {
        std::string raw(static_cast<std::size_t>(TIFFRawStripSize(tif, 0)), '\0');
        TIFFReadRawStrip(tif, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
        content.rawStrip = raw;
    }
    std::string row(static_cast<std::size_t>(TIFFScanlineSize(tif)), '\0');
    for (std::uint32_t y = 0; y < content.height; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0) ADD_FAILURE() << path << ": row " << y;
        content.samples += row;
    }
    TIFFClose(tif);
    return content;
}

// Whether libtiff's RGBA reader, which viewers build on, opens the TIFF.
bool OpensAsRgba(const std::string& path, std::uint32_t width, std::uint32_t height) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return false;
    std::vector<std::uint32_t> rgba(std::size_t{width} * height);
    const bool read = TIFFReadRGBAImage(tif, width, height, rgba.data(), 0) == 1;
    TIFFClose(tif);
    return read;
}

// A bilevel raster, one flag a pixel: black (PBM's 1), or for a PNG a
// sample of 0 (black in grey, painted in a stencil mask).
struct Bilevel {
    std::uint32_t width = 0, height = 0;
    std::vector<bool> pixels;
    bool operator==(const Bilevel&) const = default;
    Bilevel Inverted() const {
        Bilevel inverted = *this;
        inverted.pixels.flip();
        return inverted;
    }
};

// A binary PBM (P4), as jbig2dec writes it.
Bilevel ReadPbm(const std::string& path) {
    const std::string data = test::ReadFile(path);
    Bilevel image;
    std::size_t at = 0;
    int read = 0;
    if (std::sscanf(data.c_str(), "P4 %u %u%n", &image.width, &image.height, &read) != 2) {
        ADD_FAILURE() << path << " is no binary PBM";
        return image;
    }
    at = static_cast<std::size_t>(read) + 1;
    const std::size_t stride = (image.width + 7) / 8;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::size_t byte = at + y * stride + x / 8;
            image.pixels.push_back(byte < data.size() && (static_cast<unsigned char>(data[byte]) >> (7 - x % 8)) & 1);
        }
    return image;
}

// A PNG's pixels through libpng, 8 bits a sample in the format asked for.
std::string ReadPng(const std::string& path, std::uint32_t format, std::uint32_t* width = nullptr,
                    std::uint32_t* height = nullptr) {
    const std::string data = test::ReadFile(path);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) {
        ADD_FAILURE() << path << ": " << png.message;
        return {};
    }
    png.format = format;
    std::string samples(PNG_IMAGE_SIZE(png), '\0');
    if (!png_image_finish_read(&png, nullptr, samples.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << png.message;
        return {};
    }
    if (width) *width = png.width;
    if (height) *height = png.height;
    return samples;
}

Bilevel ReadPngZeros(const std::string& path) {
    Bilevel image;
    for (char value : ReadPng(path, PNG_FORMAT_GRAY, &image.width, &image.height)) image.pixels.push_back(value == 0);
    return image;
}

// A grey PNG's samples, row after row; empty when it is no 8-bit grey PNG.
std::string ReadGreyPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    if (image.format != PNG_FORMAT_GRAY) {
        png_image_free(&image);
        return {};
    }
    std::string samples(PNG_IMAGE_SIZE(image), '\0');
    if (!png_image_finish_read(&image, nullptr, samples.data(), 0, nullptr)) return {};
    return samples;
}

// What a PNG holds: every chunk but IDAT as it is, then the rows of its
// IDAT data inflated (each with its filter byte). Two PNGs of the same
// content are the same picture whichever deflate compressed their rows.
// Other files (and broken PNGs) are what they are, byte for byte.
std::string PngContent(const std::string& png) {
    if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return png;
    std::string chunks, deflated;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const auto* h = reinterpret_cast<const unsigned char*>(png.data() + at);
        const std::size_t length = std::size_t{h[0]} << 24 | std::size_t{h[1]} << 16 | std::size_t{h[2]} << 8 | h[3];
        if (at + 12 + length > png.size()) break;
        const std::string type = png.substr(at + 4, 4);
        if (type == "IDAT")
            deflated += png.substr(at + 8, length);
        else
            chunks += type + png.substr(at + 8, length) + "|";
        at += 12 + length;
    }
    if (at != png.size()) return "a broken PNG: " + png;
    z_stream z{};
    inflateInit(&z);
    std::string rows;
    z.next_in = reinterpret_cast<Bytef*>(deflated.data());
    z.avail_in = static_cast<uInt>(deflated.size());
    int result = Z_OK;
    while (result == Z_OK) {
        char buffer[16384];
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        result = inflate(&z, Z_NO_FLUSH);
        rows.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    if (result != Z_STREAM_END) return "a PNG whose rows do not inflate: " + png;
    return chunks + "rows:" + rows;
}

class PdfRouteTest : public testing::Test {
protected:
    ExtractionJob Run(const std::string& document, std::optional<std::uint64_t> limit = std::nullopt) {
        EngineOptions options = test::TestOptions(
            work.str(), GLIMMERDOC_APP_DIR, nullptr, [this](const ExtractionJob&, const std::string& m) { notices.push_back(m); },
            &stop);
        options.MaxOutputBytes = limit;
        return test::RunDocument(ExtractionEngine(options), document, out.str(), "doc.pdf", 1);
    }
    std::vector<std::string> Written() { return test::ListFolder(out.path() / "doc", true); }
    std::string Picture(const std::string& name) { return test::ReadFile(out.path() / "doc" / name); }

    test::TempDir out;
    test::TempDir work;
    test::TempDir docs;  // documents made by a test
    std::atomic<bool> stop{false};
    std::vector<std::string> notices;
};

// img2pdf stores each picture file unchanged: the JPEG, the JPEG 2000 and
// the CMYK JPEG come back byte for byte, the fax strip of the G4 TIFF too.
TEST_F(PdfRouteTest, StoredPicturesComeBackAsStored) {
    ExtractionJob job = Run(kData + "img2pdf.pdf");
    EXPECT_EQ(job.Status, JobStatus::Ok) << (job.Notes.empty() ? "" : job.Notes[0]);
    EXPECT_EQ(Written(), (std::vector<std::string>{"page001-1.jpg", "page002-1.jp2", "page003-1.tif", "page004-1.jpg"}));
    EXPECT_EQ(Picture("page001-1.jpg"), Data("photo.jpg"));
    EXPECT_EQ(Picture("page002-1.jp2"), Data("tiny.jp2"));
    EXPECT_EQ(Picture("page004-1.jpg"), Data("cmyk.jpg"));

    const TiffContent fax = ReadTiff(out / "doc/page003-1.tif");
    const TiffContent source = ReadTiff(kData + "fax.tif");
    EXPECT_EQ(fax.compression, COMPRESSION_CCITTFAX4);
    EXPECT_FALSE(fax.rawStrip.empty());
    EXPECT_EQ(fax.rawStrip, source.rawStrip) << "the fax data is wrapped unchanged";
    EXPECT_EQ(fax.width, 64u);
    EXPECT_EQ(fax.height, 32u);
    EXPECT_EQ(fax.photometric, source.photometric) << "black stays black";
    EXPECT_EQ(fax.samples, source.samples);

    ASSERT_EQ(job.Pictures.size(), 4u);
    EXPECT_EQ(job.Pictures[1].Provenance.Pages, std::vector<int>{2});
    EXPECT_EQ(job.Pictures[1].MediaType, "image/jp2");
    EXPECT_TRUE(job.Pictures[0].Source.ObjectId.has_value());
    EXPECT_EQ(job.Pictures[0].Bytes, Data("photo.jpg").size());
}

// What a page uses, through forms, patterns and annotation appearances;
// each picture once, at its first page; resources no content paints are
// left out; a JBIG2 picture whose data is no JBIG2 and a Lab one are left
// out with a note.
TEST_F(PdfRouteTest, PicturesAPageUsesAtTheirFirstPage) {
    ExtractionJob job = Run(kData + "structure.pdf");
    EXPECT_EQ(Written(), (std::vector<std::string>{"page001-1.jpg", "page001-2.jpg", "page001-3.png", "page001-4.png",
                                                   "page001-inline-1.png", "page002-3.png", "page003-1-mask.png",
                                                   "page003-1.png"}));
    EXPECT_EQ(Picture("page001-1.jpg"), Data("photo.jpg"));
    EXPECT_EQ(Picture("page001-2.jpg"), test::ReadFile(GLIMMERDOC_TEST_DATA "/swf/tiny.jpg"))
        << "the Flate around the JPEG is undone, the JPEG kept";
    for (const char* png : {"page001-3.png", "page001-4.png", "page001-inline-1.png", "page002-3.png", "page003-1.png",
                            "page003-1-mask.png"})
        EXPECT_EQ(PngContent(Picture(png)), PngContent(Data(std::string("expected/structure-") + png))) << png;

    EXPECT_EQ(job.Status, JobStatus::Partial);
    ASSERT_EQ(job.Notes.size(), 2u);
    EXPECT_NE(job.Notes[0].find("page 2, picture 1: its JBIG2 data cannot be decoded"), std::string::npos)
        << job.Notes[0];
    EXPECT_NE(job.Notes[1].find("page 2, picture 2: the colour space /Lab"), std::string::npos) << job.Notes[1];
    ASSERT_EQ(job.Pictures.size(), 8u);
    EXPECT_EQ(job.Pictures[0].Provenance.Pages, (std::vector<int>{1, 2})) << "the photo is on pages 1 and 2";
    EXPECT_EQ(job.Pictures[6].Provenance.Pages, std::vector<int>{3});
    EXPECT_EQ(job.Pictures[6].Path, out.path() / "doc/page003-1.png");
    EXPECT_EQ(job.Pictures[6].Mask, out.path() / "doc/page003-1-mask.png") << "its record names its mask";
    EXPECT_EQ(job.Pictures[7].Mask, "") << "a mask has none";
}

// Inline images of each kind, as the object pictures are written: the JPEG
// byte for byte, the rest decoded losslessly (abbreviated keys and filters,
// a stencil mask, a palette named in the resources, unfiltered data whose
// bytes read " EI "); the same inline image twice on a page is one picture.
// An inline image has no object: its record gives no object id.
TEST_F(PdfRouteTest, InlineImagesOfEachKind) {
    ExtractionJob job = Run(kData + "content.pdf");
    EXPECT_EQ(job.Status, JobStatus::Ok) << (job.Notes.empty() ? "" : job.Notes[0]);
    const std::vector<std::string> written = Written();
    const std::vector<std::string> firstPage(written.begin(), written.begin() + std::min<std::size_t>(5, written.size()));
    EXPECT_EQ(firstPage, (std::vector<std::string>{"page001-inline-1.jpg", "page001-inline-2.png", "page001-inline-3.png",
                                                   "page001-inline-4.png", "page001-inline-5.png"}));
    EXPECT_EQ(Picture("page001-inline-1.jpg"), Data("photo.jpg"));
    for (const char* png : {"page001-inline-2.png", "page001-inline-3.png", "page001-inline-4.png", "page001-inline-5.png"})
        EXPECT_EQ(PngContent(Picture(png)), PngContent(Data(std::string("expected/content-") + png))) << png;
    ASSERT_FALSE(job.Pictures.empty());
    EXPECT_FALSE(job.Pictures[0].Source.ObjectId.has_value());
    EXPECT_EQ(job.Pictures[0].Provenance.Pages, std::vector<int>{1});
}

// Pictures reached only through what the content selects: the glyphs of
// Type3 fonts (with the font's resources, or the page's), a soft mask's
// group, forms without resources of their own or whose own lack a name
// (the page's); an inline image of a form drawn on two pages is one picture
// of both; a soft mask shared by two pictures is written once and both
// records name it.
TEST_F(PdfRouteTest, PicturesReachedThroughGlyphsMaskGroupsAndBorrowedResources) {
    ExtractionJob job = Run(kData + "content.pdf");
    EXPECT_EQ(job.Status, JobStatus::Ok) << (job.Notes.empty() ? "" : job.Notes[0]);
    struct Expected {
        const char* name;
        std::optional<int> object;
        std::vector<int> pages;
        const char* mask;  // "" for none
    } expected[] = {
        {"page002-1.png", 15, {2}, ""},        // the glyph's image, in the font's resources
        {"page002-2.png", 16, {2}, ""},        // a glyph of a font without resources: the page's
        {"page002-inline-1.png", std::nullopt, {2}, ""},  // the glyph's inline image mask
        {"page003-1.png", 21, {3}, ""},        // in the soft mask's group
        {"page003-2.png", 17, {3}, ""},        // the form without resources
        {"page003-3.png", 18, {3}, ""},        // the form whose resources lack it
        {"page003-4.png", 19, {3}, "page003-4-mask.png"},
        {"page003-4-mask.png", 23, {3}, ""},
        {"page003-5.png", 20, {3, 4}, "page003-4-mask.png"},  // the same mask, written once
        {"page003-inline-1.png", std::nullopt, {3, 4}, ""},
        // A form read on page 5, whose resources lack its picture, read again
        // with page 6's, which hold it.
        {"page006-1.png", 24, {6}, ""},
    };
    std::vector<std::string> names;
    for (const WrittenPicture& picture : job.Pictures) names.push_back(std::filesystem::path(picture.Path).filename());
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        auto at = std::find(names.begin(), names.end(), e.name);
        ASSERT_NE(at, names.end());
        const WrittenPicture& picture = job.Pictures[static_cast<std::size_t>(at - names.begin())];
        EXPECT_EQ(picture.Source.ObjectId, e.object);
        EXPECT_EQ(picture.Provenance.Pages, e.pages);
        EXPECT_EQ(picture.Mask, *e.mask ? (out.path() / "doc" / e.mask).string() : std::string());
    }
    EXPECT_EQ(job.Pictures.size(), 5u + std::size(expected)) << "the page's five inline pictures and these";
    for (const char* png : {"page002-inline-1.png", "page003-inline-1.png"})
        EXPECT_EQ(PngContent(Picture(png)), PngContent(Data(std::string("expected/content-") + png))) << png;
}

// Real files of other projects: an inline image (ReportLab), forms that use
// their page's resources (qpdf's tests), pictures inside soft-mask groups
// (a Chromium print).
TEST_F(PdfRouteTest, RealFilesWithInlineImagesFormsAndMaskGroups) {
    ExtractionJob inlined = Run(kData + "wild/inline-image.pdf");
    EXPECT_EQ(inlined.Status, JobStatus::Ok);
    EXPECT_EQ(Written(), std::vector<std::string>{"page001-inline-1.png"});
    EXPECT_EQ(PngContent(Picture("page001-inline-1.png")), PngContent(Data("expected/wild-inline-image-page001-inline-1.png")));

    std::filesystem::remove_all(out.path() / "doc");
    ExtractionJob forms = Run(kData + "wild/form-xobjects-some-resources1.pdf");
    EXPECT_EQ(forms.Status, JobStatus::Ok);
    std::set<int> objects;
    for (const WrittenPicture& picture : forms.Pictures) objects.insert(picture.Source.ObjectId.value_or(0));
    EXPECT_EQ(objects, (std::set<int>{10, 12, 14, 16, 18, 20})) << "the six pictures other readers list";

    std::filesystem::remove_all(out.path() / "doc");
    ExtractionJob groups = Run(kData + "wild/bug1945.pdf");
    EXPECT_EQ(groups.Status, JobStatus::Ok) << (groups.Notes.empty() ? "" : groups.Notes[0]);
    objects.clear();
    for (const WrittenPicture& picture : groups.Pictures) objects.insert(picture.Source.ObjectId.value_or(0));
    // The pictures other readers list; beside them we write the soft masks
    // and the pictures of tiling patterns.
    for (int object : {17, 20, 30, 36, 54, 68, 71, 76, 82, 85, 97, 115, 121, 131, 160, 168, 1161, 1164})
        EXPECT_EQ(objects.count(object), 1u) << object;
    EXPECT_EQ(groups.Pictures.size(), 38u);
}

// Real producers: LibreOffice (a JPEG, a PNG with alpha as Flate and its
// soft mask) and Ghostscript (CMYK and RGB rasters; the grey one inline).
TEST_F(PdfRouteTest, LibreOfficeAndGhostscriptDocuments) {
    ExtractionJob lo = Run(kData + "lo-pictures.pdf");
    EXPECT_EQ(lo.Status, JobStatus::Ok);
    EXPECT_EQ(Written(), (std::vector<std::string>{"page001-1.jpg", "page001-2-mask.png", "page001-2.png"}));
    for (const char* name : {"page001-1.jpg", "page001-2-mask.png", "page001-2.png"})
        EXPECT_EQ(PngContent(Picture(name)), PngContent(Data(std::string("expected/lo-") + name))) << name;

    std::filesystem::remove_all(out.path() / "doc");
    ExtractionJob gs = Run(kData + "gs-images.pdf");
    EXPECT_EQ(gs.Status, JobStatus::Ok);
    EXPECT_EQ(Written(), (std::vector<std::string>{"page001-1.tif", "page001-2.png", "page001-inline-1.png"}));
    EXPECT_EQ(PngContent(Picture("page001-2.png")), PngContent(Data("expected/gs-page001-2.png")));
    // The inline grey samples and the CMYK ones as the PostScript program made them.
    std::string grey;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) grey.push_back(static_cast<char>((x * 7 + y * 13 + (x * y) % 31) % 256));
    EXPECT_EQ(ReadGreyPng(out / "doc/page001-inline-1.png"), grey);
    const TiffContent cmyk = ReadTiff(out / "doc/page001-1.tif");
    EXPECT_EQ(cmyk.photometric, PHOTOMETRIC_SEPARATED);
    EXPECT_EQ(cmyk.samplesPerPixel, 4);
    std::string expected;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 4; ++c) expected.push_back(static_cast<char>((x * 7 + y * 13 + c * 50 + (x * y) % 31) % 256));
    EXPECT_EQ(cmyk.samples, expected);
}

// JBIG2 pictures decoded, as jbig2dec (the command) decodes their streams:
// Acrobat's scan, and hand-made ones with global segments, an inverting
// Decode array, Flate around the JBIG2 data and a stencil mask. A picture
// whose page is not of its declared size is lost with a note.
TEST_F(PdfRouteTest, Jbig2PicturesHaveThePixelsOfTheirStreams) {
    const Bilevel scan = ReadPbm(kData + "expected/JBIG2Image.pbm");
    ASSERT_EQ(scan.pixels.size(), 431u * 359u);
    ExtractionJob job = Run(kData + "JBIG2Image.pdf");
    EXPECT_EQ(job.Status, JobStatus::Ok) << (job.Notes.empty() ? "" : job.Notes[0]);
    EXPECT_EQ(Written(), std::vector<std::string>{"page001-1.png"});
    EXPECT_TRUE(ReadPngZeros(out / "doc/page001-1.png") == scan) << "a sample of 0 where the scan is black";
    ASSERT_EQ(job.Pictures.size(), 1u);
    EXPECT_EQ(job.Pictures[0].MediaType, "image/png");

    std::filesystem::remove_all(out.path() / "doc");
    ExtractionJob kinds = Run(kData + "jbig2-kinds.pdf");
    EXPECT_EQ(kinds.Status, JobStatus::Partial);
    EXPECT_EQ(Written(), (std::vector<std::string>{"page001-1.png", "page002-1.png", "page003-1.png"}));
    EXPECT_TRUE(ReadPngZeros(out / "doc/page001-1.png") == ReadPbm(kData + "expected/jbig2-globals.pbm"))
        << "the symbols of the global segments are drawn";
    EXPECT_TRUE(ReadPngZeros(out / "doc/page002-1.png") == scan.Inverted()) << "Decode [1 0] swaps black and white";
    EXPECT_TRUE(ReadPngZeros(out / "doc/page003-1.png") == scan) << "the mask paints where the scan is black";
    ASSERT_EQ(kinds.Notes.size(), 1u);
    EXPECT_EQ(kinds.Notes[0],
              "page 4, picture 1: its JBIG2 page is 431 x 359, not the 100 x 100 the picture declares; left out");
}

// RGB and CMYK of 1, 2 and 4 bits are written as 8 bits, each value scaled
// to 0..255: PNG has no such RGB, and libtiff's RGBA reader (like other
// readers) takes no separated TIFF of fewer bits.
TEST_F(PdfRouteTest, FewBitsOfRgbAndCmykAreWidenedToEightExactly) {
    ExtractionJob job = Run(kData + "gs-few-bits.pdf");
    EXPECT_EQ(job.Status, JobStatus::Ok) << (job.Notes.empty() ? "" : job.Notes[0]);
    struct Case {
        const char* name;
        int bits;
        int components;
    } cases[] = {
        {"page001-1.tif", 1, 4}, {"page001-2.tif", 2, 4}, {"page001-3.tif", 4, 4},
        {"page001-4.png", 1, 3}, {"page001-5.png", 2, 3}, {"page001-6.png", 4, 3},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.name);
    EXPECT_EQ(Written(), names);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = out / ("doc/" + std::string(c.name));
        const int max = (1 << c.bits) - 1;
        std::string expected;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 12; ++x)
                for (int k = 0; k < c.components; ++k)
                    expected.push_back(static_cast<char>(((x * 3 + y * 5 + k * 7 + x * y) % (max + 1)) * 255 / max));
        if (c.components == 3) {
            EXPECT_EQ(ReadPng(path, PNG_FORMAT_RGB), expected);
            continue;
        }
        const TiffContent tiff = ReadTiff(path);
        EXPECT_EQ(tiff.photometric, PHOTOMETRIC_SEPARATED);
        EXPECT_EQ(tiff.bitsPerSample, 8);
        EXPECT_EQ(tiff.samples, expected);
        EXPECT_TRUE(OpensAsRgba(path, 12, 6));
    }
}

// 8-bit Lab ranging a* and b* over -128..127 is TIFF's CIELAB sample for
// sample (a* and b* as signed bytes); Lab of another range has no lossless
// home and is left out with a note.
TEST_F(PdfRouteTest, LabOfTheFullRangeIsACieLabTiff) {
    ExtractionJob job = Run(kData + "lab.pdf");
    EXPECT_EQ(job.Status, JobStatus::Partial);
    ASSERT_EQ(Written(), std::vector<std::string>{"page001-1.tif"});
    const std::string path = out / "doc/page001-1.tif";
    const TiffContent tiff = ReadTiff(path);
    EXPECT_EQ(tiff.photometric, PHOTOMETRIC_CIELAB);
    EXPECT_EQ(tiff.samplesPerPixel, 3);
    std::string expected;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            for (int value : {(x * 32 + y * 8) % 256, (x * 36 + y) ^ 0x80, (255 - x * 30 - y * 7) ^ 0x80})
                expected.push_back(static_cast<char>(value));
    EXPECT_EQ(tiff.samples, expected);
    EXPECT_TRUE(OpensAsRgba(path, 8, 4));
    ASSERT_EQ(job.Notes.size(), 1u);
    EXPECT_EQ(job.Notes[0], "page 1, picture 2: the colour space /Lab of 8 bits with a range no TIFF keeps; left out");
}

TEST_F(PdfRouteTest, PasswordsAndDamage) {
    struct Case {
        const char* document;
        JobStatus status;
        std::size_t pictures;
        const char* noteStart;  // of the first note; "" for none
        bool password;
    } cases[] = {
        {"encrypted-user.pdf", JobStatus::Encrypted, 0, "the PDF is encrypted and needs a password", true},
        {"encrypted-owner.pdf", JobStatus::Ok, 3, "", false},
        // No password opens it: encrypted, without the password notice.
        {"certificate-encrypted.pdf", JobStatus::Encrypted, 0,
         "the PDF is encrypted for the holders of certain certificates (security handler /Adobe.PubSec)", false},
        {"damaged-xref.pdf", JobStatus::Partial, 3, "the PDF is damaged and was read as far as it could be repaired",
         false},
        {"truncated.pdf", JobStatus::Damaged, 0, "not a readable PDF", false},
        {"not-a-pdf.pdf", JobStatus::Damaged, 0, "not a PDF document", false},
    };
    test::WriteFile(docs.path() / "not-a-pdf.pdf", Data("photo.jpg"));
    for (const Case& c : cases) {
        std::filesystem::remove_all(out.path() / "doc");
        notices.clear();
        const std::string name = c.document;
        ExtractionJob job = Run(name == "not-a-pdf.pdf" ? docs / name : kData + name);
        EXPECT_EQ(job.Status, c.status) << c.document << ": " << (job.Notes.empty() ? "" : job.Notes[0]);
        EXPECT_EQ(job.Pictures.size(), c.pictures) << c.document;
        EXPECT_EQ(Written().size(), c.pictures) << c.document << ": no half-written file";
        if (*c.noteStart) {
            ASSERT_FALSE(job.Notes.empty()) << c.document;
            EXPECT_EQ(job.Notes[0].rfind(c.noteStart, 0), 0u) << c.document << ": " << job.Notes[0];
        } else {
            EXPECT_TRUE(job.Notes.empty()) << c.document << ": " << job.Notes[0];
        }
        EXPECT_EQ(job.PasswordRequested, c.password) << c.document;
        EXPECT_EQ(notices.size(), c.password ? 1u : 0u) << c.document;
    }
}

// The output limit cuts inside a picture: the picture is lost, the rest of
// the document left, and no partial file stays. The stop writes nothing.
TEST_F(PdfRouteTest, OutputLimitAndStop) {
    // The first picture (461 bytes) fits, the second (332) not.
    ExtractionJob job = Run(kData + "img2pdf.pdf", 700);
    EXPECT_EQ(job.Status, JobStatus::Partial);
    EXPECT_EQ(test::ListFolder(out.path() / "doc"), std::vector<std::string>{"page001-1.jpg"}) << "no temporary file left";
    ASSERT_FALSE(job.Notes.empty());
    EXPECT_NE(job.Notes[0].find("output limit"), std::string::npos) << job.Notes[0];

    std::filesystem::remove_all(out.path() / "doc");
    stop = true;
    ExtractionJob stopped = Run(kData + "img2pdf.pdf");
    EXPECT_EQ(stopped.Status, JobStatus::Stopped);
    EXPECT_EQ(stopped.ImageCount, 0);
}

}  // namespace
