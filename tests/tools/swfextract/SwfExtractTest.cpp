// swfextract on movies written by the tests (every picture tag, stored, zlib
// and LZMA) and on real movies, through its command function; a few runs of
// the built program check what the engine sees: exit status, CR LF lines,
// and no file after a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "ConsoleRunner.h"
#include "ImageDecoding.h"
#include "JpegJoin.h"
#include "SwfExtractCommand.h"
#include "SwfMovieWriter.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace glimmer::test;

namespace {

// Folder of the test data, set by a macro at build time. The tests read tiny.jpg and tiny.png from
// it, and the real movies from its swf folder.
const fs::path kData = GLIMMERDOC_TEST_DATA;

// What one run gave back. The tests in this file expect status 0 for success, 1 for a movie or
// object that could not be used, 2 for a wrong command line and 4 for output that could not be
// written.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the command function inside the test process with string streams in place of the console.
// The status is taken in its own statement first, so both streams are complete when they are
// copied into the result.
ToolRun Extract(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int status = glimmer::swf::RunSwfExtract(args, out, err);
    return {status, out.str(), err.str()};
}

// The line a batch run prints for an object it wrote: "<id> <bytes> <sha256>".
std::string Written(int id, const std::string& bytes) {
    // The size and the hash come from the bytes the test expects, so a matching line shows that
    // the tool reported what it should have written. These lines end in a plain LF, unlike the CR
    // LF of the listing.
    return std::to_string(id) + " " + std::to_string(bytes.size()) + " " + Sha256Hex(bytes) + "\n";
}

// Builds binary data from numbers. A zero is kept like any other value, where a string literal
// turned into a std::string would end at it, and 255 becomes the byte FF.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// The JPEG of tiny.jpg cut into a tables-only stream (SOI, DQT, DHT, EOI)
// and an image stream (SOI, everything else, EOI), as Flash writers store it.
struct SplitJpeg {
    // Both are complete streams with their own SOI and EOI. Putting image right behind tables
    // therefore gives FF D9 FF D8 at the seam, the pair the tool has to drop.
    std::string tables, image;
};

// Walks the segments from SOI to the scan and sorts each one by its marker. It expects a plain
// JPEG: each marker directly behind the segment before it, with no fill bytes, and a length field
// in every segment ahead of the scan.
SplitJpeg Split(const std::string& jpeg) {
    SplitJpeg split{"\xFF\xD8", "\xFF\xD8"};
    // The SOI at offset 0 has no length field and both halves already begin with one, so the walk
    // starts behind it.
    std::size_t p = 2;
    // Four bytes are needed to read a marker and its length, so the loop ends rather than read
    // past the end of a short stream.
    while (p + 4 <= jpeg.size()) {
        unsigned char marker = static_cast<unsigned char>(jpeg[p + 1]);
        // The length is big-endian and counts its own two bytes but not the marker. 00 43 gives
        // 67, so that segment takes 2 + 67 = 69 bytes, the amount copied and stepped over below.
        std::size_t length = (static_cast<unsigned char>(jpeg[p + 2]) << 8) |
                             static_cast<unsigned char>(jpeg[p + 3]);
        // The entropy-coded data behind the scan header is not covered by a length, so the walk
        // cannot go on from here. The rest goes to the image half in one piece.
        if (marker == 0xDA) {
            split.image += jpeg.substr(p);  // scan data and EOI
            break;
        }
        (marker == 0xDB || marker == 0xC4 ? split.tables : split.image) +=
            jpeg.substr(p, 2 + length);
        p += 2 + length;
    }
    // The image half got its EOI together with the scan data; the tables half has to be closed by
    // hand.
    split.tables += "\xFF\xD9";
    return split;
}

// Gives each test its own folder and fresh copies of the two small pictures. The folder is
// declared first, so it is destroyed last of the members.
class SwfExtractTest : public ::testing::Test {
  protected:
    TempDir dir;
    std::string jpeg = ReadFile(kData / "swf/tiny.jpg");
    std::string png = ReadFile(kData / "swf/tiny.png");

    // Returns the full path, ready to be passed as an argument. Writing the same name again is how
    // the loops below replace one movie by the next.
    std::string WriteMovie(const std::string& name, const std::string& bytes) {
        std::string path = dir / name;
        WriteFile(path, bytes);
        return path;
    }
};

// One movie with every picture tag; ids chosen so that the listing shows ranges.
std::string EveryPictureTag(const std::string& jpeg, const std::string& png, char signature) {
    // The two halves go into different tags: the tables into JPEGTables, the image stream into
    // object 1. The tool has to bring them together again.
    SplitJpeg split = Split(jpeg);
    // 48 alpha bytes, 8 by 6. Objects 2 and 3 are expected to come out as the bare JPEG, so these
    // bytes must not turn up in the written files.
    std::string alpha(8 * 6, '\x80');
    // A 2x2 format-5 bitmap: opaque red, half-transparent premultiplied green, transparent, opaque
    // white.
    std::string argb = Bytes({255, 255, 0, 0, 128, 0, 64, 0, 0, 0, 0, 0, 255, 255, 255, 255});
    // JPEGTables comes before the DefineBits tag that depends on it. JPEGs get ids 1, 2, 3 and 5
    // and PNGs 4, 9, 10 and 11; object 20 and the shape must appear in neither list. Many tests
    // below count on these ids, so changing one here means changing them there.
    return SwfMovieWriter()
        .tag(8, split.tables)  // JPEGTables
        .tag(6, DefineBits(1, split.image))
        .tag(35, DefineBitsJpeg3(2, jpeg, alpha))
        .tag(90, DefineBitsJpeg4(3, jpeg, alpha))
        .tag(21, DefineBitsJpeg2(4, png))
        .tag(21, DefineBitsJpeg2(5, "\xFF\xD9\xFF\xD8" + jpeg), /*longForm=*/true)
        .tag(35, DefineBitsJpeg3(9, png, std::string(48, '\xFF')))
        .tag(20, DefineBitsLossless(10, 5, 2, 2, 0, argb))
        .tag(36, DefineBitsLossless(11, 5, 2, 2, 0, argb))
        .tag(21, DefineBitsJpeg2(20, "GIF89a\x01\x00\x01\x00"))  // neither kind
        .tag(2, std::string(10, '\0'))                           // a shape: not a picture
        .finish(signature);
}

}  // namespace

// The parameter is the first letter of the movie's signature: F for a stored body, C for zlib, Z
// for LZMA. The same expectations have to hold for all three.
class EveryTag : public SwfExtractTest, public ::testing::WithParamInterface<char> {};

// Lists the movie first, then extracts objects singly and compares them in three ways: stored
// pictures byte for byte, the joined JPEG by its pixels, and the lossless bitmaps by pixels worked
// out by hand.
TEST_P(EveryTag, ListsAndWritesEachPictureObject) {
    std::string movie = WriteMovie("movie.swf", EveryPictureTag(jpeg, png, GetParam()));

    ToolRun listing = Extract({movie});
    ASSERT_EQ(listing.status, 0) << listing.err;
    // Consecutive ids are drawn together into a range, so 1, 2, 3, 5 is shown as 1-3, 5. Object 20
    // starts like a GIF and the shape is no picture, so neither is counted.
    EXPECT_EQ(listing.out, " [-j] 4 JPEGs: ID(s) 1-3, 5\r\n [-p] 4 PNGs: ID(s) 4, 9-11\r\n");

    struct Expected {
        const char* flag;
        int id;
        std::string bytes;  // empty: decode and compare pixels instead
    };
    // Object 1 cannot be compared by bytes: Split moved the tables ahead of the other segments, so
    // the joined file may hold them in another order than tiny.jpg. The decoded pixels do not
    // depend on that order.
    const DecodedImage original = DecodeJpeg(jpeg);
    ASSERT_TRUE(original.ok) << original.error;
    // Object 5 was stored with a stray EOI SOI pair in front and object 9 is a PNG inside a JPEG
    // tag; both are expected as the plain picture. Each id gets its own target, so no result can
    // be read from an earlier run.
    for (const Expected& e :
         {Expected{"-j", 2, jpeg}, Expected{"-j", 3, jpeg}, Expected{"-j", 5, jpeg},
          Expected{"-p", 4, png}, Expected{"-p", 9, png}, Expected{"-j", 1, ""}}) {
        std::string target = dir / ("out-" + std::to_string(e.id));
        ToolRun r = Extract({e.flag, std::to_string(e.id), movie, "-o", target});
        ASSERT_EQ(r.status, 0) << "id " << e.id << ": " << r.err;
        std::string written = ReadFile(target);
        if (!e.bytes.empty()) {
            EXPECT_EQ(written, e.bytes) << "id " << e.id;
        } else {
            // DefineBits behind the tables: one stream that decodes like the original.
            EXPECT_EQ(written.find("\xFF\xD9\xFF\xD8"), std::string::npos);
            DecodedImage decoded = DecodeJpeg(written);
            ASSERT_TRUE(decoded.ok) << decoded.error;
            EXPECT_EQ(decoded.pixels, original.pixels);
        }
    }

    // Both lossless tags: format-5 pixels; the second tag's alpha is kept
    // and its premultiplied colours divided back.
    struct Lossless {
        int id;
        std::string rgba;
    };
    // Both tags hold the same four ARGB pixels. Tag 20 ignores the first byte, so 128, 0, 64, 0
    // becomes opaque 0, 64, 0. Tag 36 keeps alpha 128 and divides the colour back: 64 * 255 / 128
    // = 127.5, rounded to 128.
    for (const Lossless& l :
         {Lossless{10, Bytes({255, 0, 0, 255, 0, 64, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255})},
          Lossless{11, Bytes({255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0, 255, 255, 255, 255})}}) {
        std::string target = dir / ("lossless-" + std::to_string(l.id) + ".png");
        ToolRun r = Extract({"-p", std::to_string(l.id), movie, "-o", target});
        ASSERT_EQ(r.status, 0) << r.err;
        DecodedImage decoded = DecodePng(ReadFile(target));
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.width, 2u);
        EXPECT_EQ(decoded.height, 2u);
        EXPECT_EQ(decoded.pixels, l.rgba) << "id " << l.id;
    }
}

// The letter and "WS" make up the test name, so a failure shows as FWS, CWS or ZWS.
INSTANTIATE_TEST_SUITE_P(Compression, EveryTag, ::testing::Values('F', 'C', 'Z'),
                         [](const auto& info) { return std::string(1, info.param) + "WS"; });

// One bitmap and the pixels it must decode to. The data holds the colour table, if the format has
// one, followed by the padded rows; rgba has four bytes per pixel and no padding. colours is 0 for
// the formats without a table.
struct BitmapCase {
    const char* name;
    unsigned tag, format, width, height, colours;
    std::string data;
    std::string rgba;
};
// GoogleTest finds this overload by the argument's type and prints the case name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const BitmapCase& c, std::ostream* os) { *os << c.name; }

class LosslessFormats : public SwfExtractTest, public ::testing::WithParamInterface<BitmapCase> {};

// The movie holds the one bitmap in a stored body, so a failure here points to the pixel format
// rather than to the compression of the movie.
TEST_P(LosslessFormats, DecodeToThePixelsStored) {
    const BitmapCase& c = GetParam();
    std::string movie = WriteMovie(
        "m.swf",
        SwfMovieWriter()
            .tag(c.tag, DefineBitsLossless(7, c.format, c.width, c.height, c.colours, c.data))
            .finish('F'));
    std::string target = dir / "7.png";
    ToolRun r = Extract({"-p", "7", movie, "-o", target});
    ASSERT_EQ(r.status, 0) << r.err;
    DecodedImage decoded = DecodePng(ReadFile(target));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    EXPECT_EQ(decoded.pixels, c.rgba);
}

// The 9s in the colour-mapped rows are padding and must not come out as pixels. In Rgb15, 7C 00
// has all five red bits set, 31, which widens to 255; 03 FF has green and blue at 31, giving 0,
// 255, 255. Xrgb32 drops its first byte and is opaque.
INSTANTIATE_TEST_SUITE_P(
    Formats, LosslessFormats,
    ::testing::Values(
        // Colour-mapped, 3 pixels wide: each row padded to 4 bytes; index 5 lies past the
        // table (black). With alpha: 40 premultiplied by 80/255 is 127.5, back to 128.
        BitmapCase{"ColourMappedRgb", 20, 3, 3, 2, 2,
                   Bytes({10, 20, 30, 200, 100, 50}) + Bytes({0, 1, 0, 9, 1, 1, 5, 9}),
                   Bytes({10,  20,  30, 255, 200, 100, 50, 255, 10, 20, 30, 255,
                          200, 100, 50, 255, 200, 100, 50, 255, 0,  0,  0,  255})},
        BitmapCase{"ColourMappedRgba", 36, 3, 1, 2, 2,
                   Bytes({40, 40, 40, 80, 0, 0, 0, 0}) + Bytes({0, 9, 9, 9, 1, 9, 9, 9}),
                   Bytes({128, 128, 128, 80, 0, 0, 0, 0})},
        // 15-bit: 0 rrrrr ggggg bbbbb, big-endian, 1 pixel padded to 4 bytes per row.
        BitmapCase{"Rgb15", 20, 4, 1, 2, 0, Bytes({0x7C, 0x00, 0, 0, 0x03, 0xFF, 0, 0}),
                   Bytes({255, 0, 0, 255, 0, 255, 255, 255})},
        BitmapCase{"Xrgb32", 20, 5, 1, 1, 0, Bytes({0, 1, 2, 3}), Bytes({1, 2, 3, 255})}),
    [](const auto& info) { return std::string(info.param.name); });

// One picture in a real movie, named by file, kind and id. Its hash stands in for the picture, so
// no extracted copy has to be kept with the tests.
struct RealPicture {
    const char* file;
    const char* flag;
    int id;
    const char* sha256;  // of the stored picture bytes
};
void PrintTo(const RealPicture& c, std::ostream* os) { *os << c.file << " " << c.id; }

class RealMovieStoredPictures : public SwfExtractTest,
                                public ::testing::WithParamInterface<RealPicture> {};

// The JPEGs and PNGs here lie in the movie as finished files, so the tool must copy them unchanged
// and a hash is enough. Lossless bitmaps are encoded anew and are checked by size further below.
TEST_P(RealMovieStoredPictures, AreWrittenByteForByte) {
    const RealPicture& c = GetParam();
    std::string target = dir / "picture";
    ToolRun r =
        Extract({c.flag, std::to_string(c.id), (kData / "swf" / c.file).string(), "-o", target});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Sha256Hex(ReadFile(target)), c.sha256);
}

// The flag has to fit the kind of the stored picture, as asking for an object under the other flag
// fails. These ids also appear in the listings of the next test where that test covers the same
// movie.
INSTANTIATE_TEST_SUITE_P(
    Published, RealMovieStoredPictures,
    ::testing::Values(
        RealPicture{"DefineBitsJpeg3.swf", "-j", 1,
                    "b457ec4084e18f1ef51bf198e9834782ff85bdc75be2940807d300ec556b67b3"},
        RealPicture{"bitmapbuttons.swf", "-j", 1,
                    "376c357a89edc504cc93bdf9b9462c72c0f8ebc79df6dfed7d9d15ccf03f62c8"},
        RealPicture{"bitmapbuttons.swf", "-j", 5,
                    "4d6d69b6e279b1f12d3a7447a8e51595ebcb07433202c1037945e17e0277b8de"},
        RealPicture{"define_bits_jpeg2_huge.swf", "-p", 1,
                    "2aea1a87ae01be4915e60127933bee154ad97cdd3dd4c8ea2f277cc492a1d810"},
        RealPicture{"define_bits_jpeg2_huge.swf", "-j", 2,
                    "b423956890004eb18ff325f1b49f6edc5af243357edaf0d1918481e1644bb6d3"},
        RealPicture{"define_bits_jpeg2_huge.swf", "-p", 3,
                    "a2943fc1ecd77bc3a81299f44ac80b154cd7b18531ccf2bc5249faf858759870"},
        RealPicture{"define_bits_jpeg2_huge.swf", "-j", 4,
                    "8e1a1e48cf80f787a4944188b7c890733789ba0845ad517d0461c75d0c45f888"},
        RealPicture{"away3d_shallow_water_demo.swf", "-j", 20,
                    "714b8c4e430453991c51cf738805032bfb6b2f3568d78ec1b92039aeebabf116"},
        RealPicture{"away3d_shallow_water_demo.swf", "-j", 23,
                    "94b97e01c1f29e13374463c257d2c488ddb836532096946fba370f88264c3645"},
        RealPicture{"away3d_shallow_water_demo.swf", "-j", 24,
                    "c8ced57fb01b2047c418489fc4b0432b6dc8829c9529bca266fe68a18e243612"},
        RealPicture{"away3d_shallow_water_demo.swf", "-j", 27,
                    "8e4bce249fa05e69e1b4ef75d15aff3b66bb23481c436581cd0d844b088a1a7e"},
        RealPicture{"away3d_shallow_water_demo.swf", "-j", 28,
                    "13d562243b6bce372427696d15b690768679a85829c189eb16ecbfc30e155f37"},
        RealPicture{"away3d_shallow_water_demo.swf", "-j", 29,
                    "3262534a36fb2a2e819c7c8549ad98cff74b6054b14fd7320418cce6848d25d6"}));

// A kind without objects gets no line at all, and the word stays plural for a single object. Two
// neighbouring ids already form a range, as 3-4 in bitmapbuttons.swf.
TEST_F(SwfExtractTest, RealMoviesListTheirPictures) {
    struct Case {
        const char* file;
        const char* listing;
    };
    for (const Case& c :
         {Case{"DefineBits-JpegTables-MX.swf", " [-j] 1 JPEGs: ID(s) 1\r\n"},
          Case{"DefineBitsJpeg2-MX.swf", " [-j] 1 JPEGs: ID(s) 1\r\n"},
          Case{"DefineBitsLossless.swf", " [-p] 1 PNGs: ID(s) 1\r\n"},
          Case{"bitmapbuttons.swf",
               " [-j] 2 JPEGs: ID(s) 1, 5\r\n [-p] 10 PNGs: ID(s) 3-4, 11-12, 14, 16-17, 19, 22, "
               "25\r\n"},
          Case{"define_bits_jpeg2_huge.swf",
               " [-j] 2 JPEGs: ID(s) 2, 4\r\n [-p] 2 PNGs: ID(s) 1, 3\r\n"},
          Case{"netstream_play_flv_screen.swf", " [-p] 1 PNGs: ID(s) 6\r\n"},
          Case{"away3d_shallow_water_demo.swf", " [-j] 6 JPEGs: ID(s) 20, 23-24, 27-29\r\n"}}) {
        ToolRun r = Extract({(kData / "swf" / c.file).string()});
        EXPECT_EQ(r.status, 0) << c.file << ": " << r.err;
        EXPECT_EQ(r.out, c.listing) << c.file;
    }
}

// Covers both ways a movie can hold separate tables: in a JPEGTables tag used by DefineBits, and
// as two streams inside one DefineBitsJPEG2 tag. Either way the result must be one stream that
// decodes.
TEST_F(SwfExtractTest, RealTablesAndImageStreamsBecomeOneDecodableJpeg) {
    struct Case {
        const char* file;
        unsigned width, height;
    };
    for (const Case& c :
         {Case{"DefineBits-JpegTables-MX.swf", 6, 5}, Case{"DefineBitsJpeg2-MX.swf", 5, 5}}) {
        std::string target = dir / "1.jpg";
        ToolRun r = Extract({"-j", "1", (kData / "swf" / c.file).string(), "-o", target});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string written = ReadFile(target);
        // 574 bytes of tables and a 66-byte image stream, or 640 bytes of
        // data holding both: one EOI SOI pair less.
        EXPECT_EQ(written.size(), 636u) << c.file;
        // The size alone would also be right if four other bytes had been lost, so the seam itself
        // is looked for too.
        EXPECT_EQ(written.find("\xFF\xD9\xFF\xD8"), std::string::npos) << c.file;
        DecodedImage decoded = DecodeJpeg(written);
        ASSERT_TRUE(decoded.ok) << c.file << ": " << decoded.error;
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
    }
}

// The PNG bytes depend on the encoder and its settings, so the files are decoded and their width
// and height compared instead of a hash.
TEST_F(SwfExtractTest, RealLosslessBitmapsBecomePngsOfTheirSize) {
    struct Case {
        const char* file;
        int id;
        unsigned width, height;
    };
    for (const Case& c :
         {Case{"DefineBitsLossless.swf", 1, 8, 8}, Case{"DefineBitsLossless2.swf", 1, 8, 8},
          Case{"bitmapbuttons.swf", 3, 220, 10}, Case{"bitmapbuttons.swf", 4, 210, 2},
          Case{"netstream_play_flv_screen.swf", 6, 45, 45}}) {
        std::string target = dir / "p.png";
        ToolRun r =
            Extract({"-p", std::to_string(c.id), (kData / "swf" / c.file).string(), "-o", target});
        ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
        DecodedImage decoded = DecodePng(ReadFile(target));
        ASSERT_TRUE(decoded.ok) << c.file << ": " << decoded.error;
        EXPECT_EQ(decoded.width, c.width) << c.file;
        EXPECT_EQ(decoded.height, c.height) << c.file;
    }
}

// The bytes given to the joiner and the bytes it must give back. The two are equal in the cases
// where nothing may be dropped.
struct JoinCase {
    const char* name;
    std::string input;
    std::string expected;
};
void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class JpegJoin : public ::testing::TestWithParam<JoinCase> {};

// Checks the whole-buffer function and the streaming class against the same expectation, so the
// two cannot drift apart.
TEST_P(JpegJoin, DropsOnlyEoiSoiPairsAtMarkerPositions) {
    const JoinCase& c = GetParam();
    // The span only points into the string of the test parameter, which outlives the call, and
    // presents its chars as unsigned bytes.
    std::span<const std::uint8_t> in(reinterpret_cast<const std::uint8_t*>(c.input.data()),
                                     c.input.size());
    std::vector<std::uint8_t> out = glimmer::swf::JoinJpegStreams(in);
    EXPECT_EQ(std::string(out.begin(), out.end()), c.expected);

    // Streamed a byte at a time, as a tag arrives in pieces cut anywhere.
    glimmer::swf::MemorySink sink;
    // With one byte per write, every marker and length field is split between calls, so the joiner
    // has to carry its state from one call to the next.
    glimmer::swf::JpegJoiner joiner(sink);
    for (char byte : c.input) joiner.write(&byte, 1);
    // When the input ends in an EOI, only the end of the data settles that no SOI follows. Bytes
    // held back for that reason are due by now, so the sink is compared after this call and not
    // before.
    joiner.finish();
    EXPECT_EQ(std::string(sink.bytes.begin(), sink.bytes.end()), c.expected) << "byte by byte";
}

namespace {
// These strings are defined above the cases that use them, so they are already filled in when the
// cases are put together.
const std::string kSoi = "\xFF\xD8", kEoi = "\xFF\xD9";
// The length 00 04 covers its own two bytes and the payload 11 22. That is too little for a real
// quantisation table but enough here, where bytes are compared and nothing is decoded.
const std::string kDqt = Bytes({0xFF, 0xDB, 0x00, 0x04, 0x11, 0x22});
// A scan whose entropy data holds a stuffed FF 00 and a restart marker.
const std::string kScan =
    Bytes({0xFF, 0xDA, 0x00, 0x03, 0x01, 0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56});
// An APP1 segment whose payload happens to hold FF D9 FF D8.
const std::string kApp1 = Bytes({0xFF, 0xE1, 0x00, 0x06, 0xFF, 0xD9, 0xFF, 0xD8});
}  // namespace

// In TablesThenImage 26 bytes go in and 22 come out, as the inner EOI and SOI go. The pair inside
// the APP1 payload stays, because segments are passed over by their length, and so does the pair
// behind "tail", which does not stand where a marker is expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegJoin,
    ::testing::Values(
        JoinCase{"PlainStreamUnchanged", kSoi + kApp1 + kDqt + kScan + kEoi,
                 kSoi + kApp1 + kDqt + kScan + kEoi},
        JoinCase{"TablesThenImage", kSoi + kDqt + kEoi + kSoi + kScan + kEoi,
                 kSoi + kDqt + kScan + kEoi},
        JoinCase{"ErroneousPrefix", kEoi + kSoi + kSoi + kDqt + kScan + kEoi,
                 kSoi + kDqt + kScan + kEoi},
        JoinCase{"BytesAfterTheImageStay", kSoi + kScan + kEoi + "tail" + kEoi + kSoi,
                 kSoi + kScan + kEoi + "tail" + kEoi + kSoi},
        JoinCase{"TruncatedSegmentLeftAsIs", kSoi + Bytes({0xFF, 0xDB, 0x00, 0x40, 1}),
                 kSoi + Bytes({0xFF, 0xDB, 0x00, 0x40, 1})},
        JoinCase{"FillBytesGoWithThePair",
                 kSoi + kDqt + Bytes({0xFF, 0xFF, 0xFF}) + kEoi + kSoi + kScan + kEoi,
                 kSoi + kDqt + kScan + kEoi},
        // FF FF in entropy data: the first is data, the second may start a marker.
        JoinCase{"PairRightAfterEntropyFf", kSoi + kScan + "\xFF" + kEoi + kSoi + kDqt + kEoi,
                 kSoi + kScan + "\xFF" + kDqt + kEoi},
        JoinCase{"EoiThenOtherMarkerStaysTheEnd", kSoi + kEoi + kDqt, kSoi + kEoi + kDqt},
        JoinCase{"HeldBytesAtTheEndAreKept", kSoi + kDqt + kEoi + "\xFF",
                 kSoi + kDqt + kEoi + "\xFF"},
        JoinCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case must end in status 1 with a single message, and leave a file already at the target
// untouched. The folder is listed as well, so a forgotten temporary file would fail the test.
TEST_F(SwfExtractTest, UnusableInputFailsWithAMessageAndWritesNothing) {
    std::string good = EveryPictureTag(jpeg, png, 'F');
    std::string compressed = EveryPictureTag(jpeg, png, 'C');
    std::string lzma = EveryPictureTag(jpeg, png, 'Z');
    // A well-formed tag header (id 7, format 5, 4 by 4) in front of data that zlib cannot read.
    std::string brokenBitmap =
        SwfMovieWriter().tag(20, Le16(7) + "\x05" + Le16(4) + Le16(4) + "not zlib").finish('F');
    // 64 by 64 pixels of four bytes need 16384 bytes and the bitmap brings 100, so the data runs
    // out in the middle of the picture.
    std::string shortBitmap =
        SwfMovieWriter()
            .tag(36, DefineBitsLossless(7, 5, 64, 64, 0, std::string(100, 'x')))
            .finish('C');
    // Format 4 is the 15-bit one, which has no room for alpha, and tag 36 is the tag with alpha.
    // The two together must be refused.
    std::string badFormat = SwfMovieWriter()
                                .tag(36, DefineBitsLossless(7, 4, 1, 1, 0, std::string(4, 'x')))
                                .finish('F');
    // The 32-bit field says that 1000 bytes of JPEG data come before the alpha. The case works as
    // long as tiny.jpg is shorter than that.
    std::string badAlphaOffset = SwfMovieWriter().tag(35, Le16(7) + Le32(1000) + jpeg).finish('F');
    struct Case {
        const char* name;
        std::string movie;
        std::vector<std::string> options;  // before the movie; -o follows
    };
    // Cases without options run the listing, the others an extraction. Object 11 is the last PNG
    // in the movie, so the cuts hit before the reader is through with it. DamagedZlib keeps the 8
    // header bytes, which are never compressed, and replaces the body.
    const std::vector<Case> cases = {
        {"NotAMovie", "GIF89a this is no movie at all", {"-j", "1"}},
        {"Empty", "", {}},
        {"CutInsideATag", good.substr(0, good.size() / 2), {}},
        {"CutInsideATagWhenExtracting", good.substr(0, good.size() / 2), {"-p", "11"}},
        {"DamagedZlib", compressed.substr(0, 8) + std::string(200, '\x55'), {}},
        {"CutZlib", compressed.substr(0, compressed.size() - 40), {"-p", "11"}},
        {"CutLzma", lzma.substr(0, lzma.size() / 2), {}},
        {"NoSuchObject", good, {"-j", "77"}},
        {"PngAskedAsJpeg", good, {"-j", "4"}},
        {"JpegAskedAsPng", good, {"-p", "2"}},
        {"GifIsNeither", good, {"-p", "20"}},
        {"BitmapNotZlib", brokenBitmap, {"-p", "7"}},
        {"BitmapDataEndsEarly", shortBitmap, {"-p", "7"}},
        {"FifteenBitWithAlpha", badFormat, {"-p", "7"}},
        {"AlphaOffsetPastTheEnd", badAlphaOffset, {"-j", "7"}},
    };
    for (const Case& c : cases) {
        std::string movie = WriteMovie("bad.swf", c.movie);
        std::string target = dir / "target";
        // Written anew for each case, so that a target damaged by one case cannot hide or cause a
        // failure in the next.
        WriteFile(target, "kept");
        std::vector<std::string> args = c.options;
        args.push_back(movie);
        // A listing takes no -o: adding it would make the command line itself wrong and give
        // status 2 instead of the 1 expected here.
        if (!c.options.empty()) args.insert(args.end(), {"-o", target});
        ToolRun r = Extract(args);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.err, "") << c.name;
        EXPECT_EQ(Lines(r.err).size(), 1u) << c.name << ": " << r.err;
        // rfind with position 0 looks at the start of the string only, so this asks whether the
        // message begins with the program's name.
        EXPECT_EQ(r.err.rfind("swfextract: ", 0), 0u) << c.name << ": " << r.err;
        // A movie damaged after some objects still lists those (see
        // CutMovie below); an extraction prints nothing.
        if (!c.options.empty()) {
            EXPECT_EQ(r.out, "") << c.name;
        }
        EXPECT_EQ(ReadFile(target), "kept") << c.name;
        EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"bad.swf", "target"}))
            << c.name;
    }
    // A file that is not there also counts as unusable input, and the message has to name it.
    ToolRun missing = Extract({dir / "missing.swf"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.swf"), std::string::npos) << missing.err;
}

// The movie is good and holds objects 4 and 5, so a refusal can only come from the arguments.
// Status 2 sets these apart from the failures of the movie, which give 1.
TEST_F(SwfExtractTest, WrongCommandLinesAreRefused) {
    std::string movie = WriteMovie("m.swf", EveryPictureTag(jpeg, png, 'F'));
    // Among them are an extraction without -o, two kinds at once, two movies, and a listing with
    // -o. 65536 is one past the largest 16-bit id; 65535 itself is accepted in the next test.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-p", "4", movie},
        {"-p", "65536", movie, "-o", dir / "x"},
        {"-p", "-1", movie, "-o", dir / "x"},
        {"-j", "4x", movie, "-o", dir / "x"},
        {"-p", "4", "-j", "5", movie, "-o", dir / "x"},
        {movie, movie},
        {movie, "-o", dir / "x"},
        {"-x", movie},
    };
    for (const auto& args : cases) {
        ToolRun r = Extract(args);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
        EXPECT_NE(r.err.find("usage"), std::string::npos);
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("swfextract: ", 0), 0u) << r.err;
    }
    // Checked once after the loop: no case removes x, so it would still be there if any of them
    // had written it.
    EXPECT_FALSE(fs::exists(dir / "x"));
}

// A movie without pictures is no error: it ends 0 and prints nothing, not even a line with a count
// of zero.
TEST_F(SwfExtractTest, MovieWithoutPicturesListsNothing) {
    std::string movie =
        WriteMovie("m.swf", SwfMovieWriter().tag(2, std::string(10, '\0')).finish('C'));
    ToolRun r = Extract({movie});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // A movie whose writer left out the End tag still lists what it has.
    std::string noEnd = std::string("FWS\x0A", 4);
    // The movie header by hand: 08 00 is a frame rectangle of four one-bit zeros (5 + 4 = 9 bits,
    // filled up to 2 bytes), then 24 frames a second in 8.8 fixed point and one frame. The length
    // 2 is needed, as the literal would otherwise end at its zero byte.
    std::string body = std::string("\x08\x00", 2) + Le16(24 << 8) + Le16(1) +
                       SwfMovieWriter().tag(21, DefineBitsJpeg2(65535, jpeg)).bodyWithoutEnd();
    // The length field counts the whole file: 4 bytes of signature and version, its own 4, and the
    // body. The object has id 65535, the largest that fits in 16 bits.
    movie = WriteMovie("n.swf", noEnd + Le32(static_cast<std::uint32_t>(8 + body.size())) + body);
    r = Extract({movie});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, " [-j] 1 JPEGs: ID(s) 65535\r\n");
}

// Goes through the console runner as the engine does. The blank, the quotes and the $HOME in the
// file name would break or change the path if a shell took the arguments apart on the way.
TEST_F(SwfExtractTest, TheBuiltProgramAnswersTheEngine) {
    glimmer::ProcessConsoleRunner runner;
    std::string movie = WriteMovie("clip \"$HOME\".swf", EveryPictureTag(jpeg, png, 'C'));
    glimmer::ConsoleResult listing = runner.Run(SWFEXTRACT_PATH, {movie}, dir.str());
    ASSERT_EQ(listing.status, 0) << listing.errorText << listing.furtherText;
    EXPECT_EQ(listing.output, " [-j] 4 JPEGs: ID(s) 1-3, 5\r\n [-p] 4 PNGs: ID(s) 4, 9-11\r\n");

    glimmer::ConsoleResult ok =
        runner.Run(SWFEXTRACT_PATH, {"-p", "4", movie, "-o", dir / "clip-4.png"}, dir.str());
    EXPECT_EQ(ok.status, 0) << ok.furtherText;
    EXPECT_EQ(ReadFile(dir / "clip-4.png"), png);

    // Object 5 is a JPEG, so asking for it as a PNG must fail. The caller sees that by the status,
    // by the text in furtherText and by the absence of the file.
    glimmer::ConsoleResult bad =
        runner.Run(SWFEXTRACT_PATH, {"-p", "5", movie, "-o", dir / "clip-5.png"}, dir.str());
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.furtherText, "");
    EXPECT_FALSE(fs::exists(dir / "clip-5.png"));
}

// A movie cut off inside its second picture, through the built program: the
// listing names the complete first object and exits 1; that object is still
// written (exit 0); asking for the cut one exits 1 and writes nothing.
class CutMovie : public SwfExtractTest, public ::testing::WithParamInterface<char> {};

// Nothing is lost for objects that end before the cut: they are listed and written as from a whole
// movie. The listing still exits 1, so a caller can tell that it may be incomplete.
TEST_P(CutMovie, ListsAndWritesTheCompleteObjectsAndRefusesTheCutOne) {
    const std::string whole = SwfMovieWriter()
                                  .tag(21, DefineBitsJpeg2(1, jpeg))
                                  .tag(21, DefineBitsJpeg2(2, png))
                                  .finish(GetParam());
    // Stored: the End tag and the last 20 bytes of the PNG go. Compressed: the
    // compressed data is cut as much, which loses at least the end of the PNG.
    const std::string movie = WriteMovie("cut.swf", whole.substr(0, whole.size() - 22));

    const ProgramRun listing = RunProgram(SWFEXTRACT_PATH, {movie});
    EXPECT_EQ(listing.exitCode, 1) << listing.err;
    EXPECT_EQ(listing.out, " [-j] 1 JPEGs: ID(s) 1\r\n");
    ASSERT_EQ(Lines(listing.err).size(), 1u) << listing.err;
    // The message has to carry the movie's path right behind the program's name.
    EXPECT_EQ(listing.err.rfind("swfextract: " + movie + ": ", 0), 0u) << listing.err;

    // Exits 0 without a message although the movie is damaged further on, as the object asked for
    // is complete.
    const ProgramRun first = RunProgram(SWFEXTRACT_PATH, {"-j", "1", movie, "-o", dir / "1.jpg"});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(ReadFile(dir / "1.jpg"), jpeg);

    const ProgramRun cut = RunProgram(SWFEXTRACT_PATH, {"-p", "2", movie, "-o", dir / "2.png"});
    EXPECT_EQ(cut.exitCode, 1) << cut.err;
    EXPECT_EQ(Lines(cut.err).size(), 1u) << cut.err;
    // 1.jpg is left from the run before. Comparing the whole folder shows that neither 2.png nor a
    // partly written file was left behind.
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"1.jpg", "cut.swf"}));
}

// Serves both CutMovie tests, including the batch one near the end of the file: GoogleTest pairs
// tests and values when it starts up, not in the order they are written.
INSTANTIATE_TEST_SUITE_P(Signatures, CutMovie, ::testing::Values('F', 'C', 'Z'),
                         [](const auto& info) { return std::string(1, info.param); });

// The movie and object 4 are both good, so the missing folder is the only cause. Status 4 tells a
// problem with the output from one with the movie, which gives 1.
TEST_F(SwfExtractTest, ATargetThatCannotBeWrittenExitsFour) {
    const std::string movie = WriteMovie("m.swf", EveryPictureTag(jpeg, png, 'F'));
    const ProgramRun r =
        RunProgram(SWFEXTRACT_PATH, {"-p", "4", movie, "-o", dir / "no-such-folder/4.png"});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("swfextract: ", 0), 0u) << r.err;
}

// The batch forms: several objects in one pass, to FOLDER/PREFIX<id>.<suffix>,
// one "<id> <bytes>" line per file in the order of the movie.
class Batch : public SwfExtractTest, public ::testing::WithParamInterface<char> {
  protected:
    // The base class is built first, so dir, jpeg and png are ready here, and GoogleTest sets the
    // parameter before it creates the fixture.
    std::string movie = WriteMovie("movie.swf", EveryPictureTag(jpeg, png, GetParam()));
    fs::path out = dir.path() / "out";
    // The tool does not create the output folder; a missing one ends in status 4, as a later test
    // checks.
    void SetUp() override { fs::create_directory(out); }

    // What the single-object form writes for this object.
    std::string Single(const char* flag, int id) {
        // Lies beside out and not in it, so the listings of out see the batch files alone.
        const std::string target = dir / "single";
        ToolRun r = Extract({flag, std::to_string(id), movie, "-o", target});
        // An ASSERT macro returns without a value and so cannot stand in a function that returns a
        // string.
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadFile(target);
    }
};

// Takes the single form as the measure: for each id the batch file must have the same bytes, and
// the printed line must give their size and hash. Objects of the other kind and the GIF in object
// 20 are passed over without a message.
TEST_P(Batch, AllObjectsOfAKindGoInOneRunAsTheSingleFormWritesThem) {
    struct Case {
        const char* batchFlag;
        const char* singleFlag;
        std::vector<std::string> prefixOptions;
        std::string prefix;
        const char* suffix;
        std::vector<int> ids;
    };
    // The first case has no prefix and gives names such as 1.jpg. The second gives clip
    // "$x"-4.png, which shows that blanks, quotes and dollar signs in a prefix are taken as they
    // are.
    for (const Case& c :
         {Case{"-J", "-j", {}, "", ".jpg", {1, 2, 3, 5}},
          Case{"-P", "-p", {"-n", "clip \"$x\"-"}, "clip \"$x\"-", ".png", {4, 9, 10, 11}}}) {
        std::vector<std::string> args = {c.batchFlag, "all", movie, "-d", out.string()};
        args.insert(args.end(), c.prefixOptions.begin(), c.prefixOptions.end());
        ToolRun r = Extract(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::string lines;
        std::vector<std::string> names;
        for (int id : c.ids) {
            const std::string name = c.prefix + std::to_string(id) + c.suffix;
            const std::string expected = Single(c.singleFlag, id);
            EXPECT_EQ(ReadFile(out / name), expected) << name;
            lines += Written(id, expected);
            names.push_back(name);
        }
        EXPECT_EQ(r.out, lines);
        // The folder comparison goes by text order, in which 10 and 11 come before 4 and 9, while
        // the ids above are in the order of the movie. Sorting comes after the printed lines are
        // checked, which do keep that order.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(ListFolder(out), names) << "no temporary file may stay";
        // Emptied between the cases, or the JPEGs of the first would show up in the listing of the
        // second.
        fs::remove_all(out);
        fs::create_directory(out);
    }
}

// The list is out of order, names object 2 twice, and mixes in an unknown id, a PNG and a GIF. The
// run must go on past each of these, write the two JPEGs once each, and still end 1.
TEST_P(Batch, AListWritesWhatItCanAndNamesEachObjectLeftOut) {
    WriteFile(out / "p-2.jpg", "an older file of the same name");
    ToolRun r = Extract({"-J", "5,77,4,2,20,2", movie, "-d", out.string(), "-n", "p-"});
    EXPECT_EQ(r.status, 1) << r.err;
    // Files in the order of the movie; messages for the objects met, then
    // for the ids never met.
    EXPECT_EQ(r.out, Written(2, jpeg) + Written(5, jpeg));
    EXPECT_EQ(
        Lines(r.err),
        (std::vector<std::string>{
            "swfextract: " + movie + ": object 4 is a PNG picture, not a JPEG picture",
            "swfextract: " + movie + ": object 20 holds image data that is neither JPEG nor PNG",
            "swfextract: " + movie + ": the movie has no picture object with id 77"}));
    // The older file of that name is replaced as a whole, with nothing of its text left over.
    EXPECT_EQ(ReadFile(out / "p-2.jpg"), jpeg);
    EXPECT_EQ(ReadFile(out / "p-5.jpg"), jpeg);
    EXPECT_EQ(ListFolder(out), (std::vector<std::string>{"p-2.jpg", "p-5.jpg"}));

    // A list whose objects are all there ends 0.
    ToolRun ok = Extract({"-P", "11,4", movie, "-d", out.string()});
    EXPECT_EQ(ok.status, 0) << ok.err;
    // No fixed bytes are known for object 11, as its PNG is encoded by the tool. The line is
    // therefore checked against the file just written.
    EXPECT_EQ(ok.out, Written(4, png) + Written(11, ReadFile(out / "11.png")));
}

INSTANTIATE_TEST_SUITE_P(Compression, Batch, ::testing::Values('F', 'C', 'Z'),
                         [](const auto& info) { return std::string(1, info.param) + "WS"; });

// Two damaged objects, one of each kind, stand before a good PNG. Each run must name only the
// damaged object of its own kind, and the PNG run must still reach object 9.
TEST_F(SwfExtractTest, BatchLeavesOutAnUndecodableObjectAndGoesOn) {
    const std::string movie =
        WriteMovie("m.swf", SwfMovieWriter()
                                .tag(20, Le16(7) + "\x05" + Le16(4) + Le16(4) + "not zlib")
                                .tag(35, Le16(8) + Le32(1000) + jpeg)  // alpha offset past the end
                                .tag(21, DefineBitsJpeg2(9, png))
                                .finish('C'));
    ToolRun png9 = Extract({"-P", "all", movie, "-d", dir.str()});
    EXPECT_EQ(png9.status, 1);
    EXPECT_EQ(png9.out, Written(9, png));
    ASSERT_EQ(Lines(png9.err).size(), 1u) << png9.err;
    EXPECT_NE(png9.err.find("object 7: the bitmap data is damaged"), std::string::npos) << png9.err;
    ToolRun jpeg8 = Extract({"-J", "all", movie, "-d", dir.str()});
    EXPECT_EQ(jpeg8.status, 1);
    EXPECT_EQ(jpeg8.out, "");
    ASSERT_EQ(Lines(jpeg8.err).size(), 1u) << jpeg8.err;
    EXPECT_NE(jpeg8.err.find("object 8: "), std::string::npos) << jpeg8.err;
    // Neither failed object may leave a file, so 9.png is the one addition to the folder.
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"9.png", "m.swf"}));
}

// Unlike a damaged object, which is left out while the run goes on, output that cannot be written
// ends the run at once with status 4.
TEST_F(SwfExtractTest, BatchThatCannotWriteStopsWithFourAndLeavesNoTemporaryFile) {
    const std::string movie = WriteMovie("m.swf", EveryPictureTag(jpeg, png, 'C'));
    // A missing folder: nothing is read or written.
    ToolRun missing = Extract({"-J", "all", movie, "-d", dir / "no-such-folder"});
    EXPECT_EQ(missing.status, 4) << missing.err;
    EXPECT_EQ(missing.out, "");
    ASSERT_EQ(Lines(missing.err).size(), 1u) << missing.err;
    EXPECT_NE(missing.err.find("no-such-folder"), std::string::npos) << missing.err;

    // A folder in the way of the second file: the first is written and said,
    // the run stops there (object 5 is never written), whoever runs it.
    const fs::path out = dir.path() / "out";
    // A folder that is not empty cannot be replaced by a file, whatever rights the user has.
    // Taking away write permission would not stop an administrator's account.
    fs::create_directories(out / "2.jpg" / "in the way");
    const ProgramRun r = RunProgram(SWFEXTRACT_PATH, {"-J", "all", movie, "-d", out.string()});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("swfextract: ", 0), 0u) << r.err;
    // The line for object 1 is already printed when the run fails, so the output names just what
    // was really written.
    EXPECT_EQ(r.out.substr(0, 2), "1 ");
    EXPECT_EQ(Lines(r.out).size(), 1u) << r.out;
    // 2.jpg is the folder from above. That 3.jpg and 5.jpg are missing shows that the run stopped,
    // and nothing temporary is left either.
    EXPECT_EQ(ListFolder(out), (std::vector<std::string>{"1.jpg", "2.jpg"}));
}

// The movie and the folder are both usable, so each refusal comes from the arguments alone: a
// malformed list, a missing, empty or repeated -d, a prefix with a slash, or options of different
// forms mixed.
TEST_F(SwfExtractTest, WrongBatchCommandLinesAreRefused) {
    const std::string movie = WriteMovie("m.swf", EveryPictureTag(jpeg, png, 'F'));
    const std::string d = dir.str();
    const std::vector<std::vector<std::string>> cases = {
        {"-P", "all", movie},
        {"-P", "", movie, "-d", d},
        {"-P", "1,,2", movie, "-d", d},
        {"-P", "1,", movie, "-d", d},
        {"-P", "1, 2", movie, "-d", d},
        {"-J", "all,1", movie, "-d", d},
        {"-J", "65536", movie, "-d", d},
        {"-J", "ALL", movie, "-d", d},
        {"-J", "all", movie, "-d", ""},
        {"-J", "all", movie, "-d", d, "-d", d},
        {"-J", "all", movie, "-d", d, "-n", "sub/name"},
        {"-J", "all", movie, "-d", d, "-o", dir / "x"},
        {"-J", "all", "-P", "all", movie, "-d", d},
        {"-j", "1", movie, "-o", dir / "x", "-d", d},
        {movie, "-n", "x"},
        {"-J", "all", movie, "-d"},
    };
    for (const auto& args : cases) {
        ToolRun r = Extract(args);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
        EXPECT_NE(r.err.find("usage"), std::string::npos);
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    }
    // The cases name this folder as their output, so a batch that ran in spite of the error would
    // have left pictures in it.
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"m.swf"}));
}

// A movie cut off inside its second picture: the batch writes the complete
// first one, names the cut one and the cut, and exits 1.
TEST_P(CutMovie, BatchWritesTheCompleteObjectsAndTellsOfTheCut) {
    // The same cut as in the other CutMovie test: 2 bytes of End tag and 20 of the PNG in a stored
    // movie, and 22 bytes of compressed data otherwise.
    const std::string whole = SwfMovieWriter()
                                  .tag(21, DefineBitsJpeg2(1, jpeg))
                                  .tag(21, DefineBitsJpeg2(2, png))
                                  .finish(GetParam());
    const std::string movie = WriteMovie("cut.swf", whole.substr(0, whole.size() - 22));
    const std::string out = dir / "out";
    fs::create_directory(out);

    const ProgramRun jpegs = RunProgram(SWFEXTRACT_PATH, {"-J", "all", movie, "-d", out});
    EXPECT_EQ(jpegs.exitCode, 1) << jpegs.err;
    EXPECT_EQ(jpegs.out, Written(1, jpeg));
    // One line, about the cut itself. The damaged object 2 is a PNG, so a run for JPEGs does not
    // name it.
    ASSERT_EQ(Lines(jpegs.err).size(), 1u) << jpegs.err;
    EXPECT_EQ(jpegs.err.rfind("swfextract: " + movie + ": ", 0), 0u) << jpegs.err;
    EXPECT_NE(jpegs.err.find("only the objects before it are written"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "out/1.jpg"), jpeg);

    const ProgramRun pngs = RunProgram(SWFEXTRACT_PATH, {"-P", "all", movie, "-d", out});
    EXPECT_EQ(pngs.exitCode, 1) << pngs.err;
    EXPECT_EQ(pngs.out, "");
    const std::vector<std::string> lines = Lines(pngs.err);
    // Here object 2 is of the kind asked for, so it gets its own message ahead of the one about
    // the movie.
    ASSERT_EQ(lines.size(), 2u) << pngs.err;
    EXPECT_EQ(lines[0].rfind("swfextract: " + movie + ": object 2 is cut off", 0), 0u) << lines[0];
    EXPECT_NE(lines[1].find("only the objects before it are written"), std::string::npos);
    // Both runs share this folder: 1.jpg is from the first, and the second has added nothing.
    EXPECT_EQ(ListFolder(out), (std::vector<std::string>{"1.jpg"}));
}

// Tags far larger than any buffer of the reader, checked by content: a JPEG
// tag of 64 MB, one of the same size behind JPEG tables, and a lossless bitmap
// whose zlib data spans many reads.
TEST_F(SwfExtractTest, LargeTagsAreStreamedWhole) {
    // 4 KB blocks, each numbered and filled with its own byte: a misplaced or
    // lost piece shows, and the movie compresses quickly.
    std::string big = "\xFF\xD8";
    // Space for the 2 bytes of SOI and 64 MB of blocks, so the string does not grow and copy
    // itself again and again.
    big.reserve((64u << 20) + 2);
    // 16384 blocks of 4 + 4092 bytes. The filler stays below FB, and an FF in a block number is
    // followed by at most 3F, so no EOI SOI pair arises and the tool must return these bytes
    // unchanged.
    for (std::uint32_t block = 0; block < (64u << 20) / 4096; ++block)
        big += Le32(block) + std::string(4092, static_cast<char>(block % 251));
    // The tables half goes into the JPEGTables tag, and the image half supplies the headers for
    // the large DefineBits stream.
    SplitJpeg split = Split(jpeg);
    // The image stream of DefineBits: its own scan header, then the large data
    // as entropy-coded bytes (FF followed by 00 as a coder writes it).
    std::string scanData = big.substr(2);
    // FF becomes FE, so the scan data holds nothing that could be read as a marker. The number of
    // bytes stays the same.
    for (std::size_t i = 0; i < scanData.size(); ++i)
        if (scanData[i] == '\xFF') scanData[i] = '\xFE';
    const std::string image =
        "\xFF\xD8" + split.image.substr(2, split.image.size() - 4) + scanData + "\xFF\xD9";
    // 1500 * 1500 * 4 = 9,000,000 bytes in rows of 6000, so the ends of rows and of buffers keep
    // falling in different places.
    const unsigned side = 1500;  // 9 MB of pixels, rows not a multiple of any buffer
    std::string argb;
    argb.reserve(side * side * 4);
    // Each pixel depends on its position, so a shifted or missing piece shows. At x = 300, y = 2
    // the colour is 44, 2, 88, as 300 and 600 are cut to their low 8 bits.
    for (unsigned y = 0; y < side; ++y)
        for (unsigned x = 0; x < side; ++x)
            argb += Bytes({255, static_cast<int>(x & 255), static_cast<int>(y & 255),
                           static_cast<int>((x * y) & 255)});
    // Object 1 also stands behind the JPEG tables but is a DefineBitsJPEG2, so it must come out
    // without them. Object 2 is the one that needs them.
    const std::string movie =
        WriteMovie("big.swf", SwfMovieWriter()
                                  .tag(8, split.tables)
                                  .tag(21, DefineBitsJpeg2(1, big))
                                  .tag(6, DefineBits(2, image))
                                  .tag(20, DefineBitsLossless(3, 5, side, side, 0, argb))
                                  .finish('C'));
    const std::string out = dir / "out";
    fs::create_directory(out);
    ToolRun jpegs = Extract({"-J", "all", movie, "-d", out});
    ASSERT_EQ(jpegs.status, 0) << jpegs.err;
    // Compared with == inside EXPECT_TRUE, as EXPECT_EQ would print both 64 MB strings on a
    // failure.
    EXPECT_TRUE(ReadFile(dir / "out/1.jpg") == big) << "object 1 differs";
    // The join done by hand: the tables without their EOI, then the image without its SOI.
    const std::string joined = split.tables.substr(0, split.tables.size() - 2) + image.substr(2);
    EXPECT_TRUE(ReadFile(dir / "out/2.jpg") == joined) << "object 2 differs";

    ToolRun pngs = Extract({"-P", "all", movie, "-d", out});
    ASSERT_EQ(pngs.status, 0) << pngs.err;
    DecodedImage decoded = DecodePng(ReadFile(dir / "out/3.png"));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.width, side);
    // Stops the test if the size is wrong, as substr below throws once it starts past the end. It
    // also covers the height, which is not compared by itself.
    ASSERT_EQ(decoded.pixels.size(), std::size_t{side} * side * 4);
    for (std::size_t p = 0; p < std::size_t{side} * side; ++p) {
        const std::string rgba = decoded.pixels.substr(p * 4, 4);
        // The stored order is ARGB and tag 20 has no alpha, so the first byte is skipped and FF
        // set behind the colour.
        const std::string expected = argb.substr(p * 4 + 1, 3) + "\xFF";
        if (rgba != expected) {
            ADD_FAILURE() << "pixel " << p << " differs";
            // One message is enough; a shifted picture would otherwise report up to 2,250,000
            // pixels.
            break;
        }
    }
}
