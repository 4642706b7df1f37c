// The RTF picture reader and the files it writes, on documents held in
// memory: what counts as a picture, what is a copy, how data end, and the
// headers added in front of metafiles and bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LittleEndian.h"
#include "RtfObjectData.h"
#include "RtfPictureFile.h"
#include "RtfPictureReader.h"
#include "StreamSource.h"

using namespace glimmer;

namespace {

// Holds a written picture in memory. Append grows bytes; Patch overwrites a range that has already
// been appended and never makes the string longer.
class StringOutput : public PictureOutput {
public:
    void Append(const void* data, std::size_t size) override { bytes.append(static_cast<const char*>(data), size); }
    void Patch(std::uint64_t offset, const void* data, std::size_t size) override {
        // A fatal assertion returns from Patch, so a range past the end is reported and the memcpy
        // below does not run.
        ASSERT_LE(offset + size, bytes.size());
        std::memcpy(bytes.data() + offset, data, size);
    }
    std::string bytes;
};

// What the reader made of one picture: written bytes, or why it was refused.
struct Outcome {
    int number = 0;
    std::string kindWord;
    std::string bytes;
    std::string refused;  // empty when written
};

// Drives one reader over the whole document. WriteRtfPicture takes the picture's data from that
// same reader, so it has to run before the next call of NextPicture. Only RtfPictureRefused is
// caught, and the loop then goes on with the next picture; an ExtractionCut leaves the function.
std::vector<Outcome> ReadAll(const std::string& document, const ExtractionBounds& bounds = {}) {
    MemoryStreamSource source(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()));
    RtfPictureReader reader(source);
    std::vector<Outcome> outcomes;
    while (std::optional<RtfPicture> picture = reader.NextPicture()) {
        Outcome outcome{picture->number, picture->kindWord, "", ""};
        StringOutput out;
        try {
            // The returned count must cover everything in the output, added headers included.
            const std::uint64_t written = WriteRtfPicture(reader, *picture, out, bounds);
            EXPECT_EQ(written, out.bytes.size());
            // Reached only when nothing was thrown, so a refused picture keeps empty bytes even if
            // part of it had been appended.
            outcome.bytes = out.bytes;
        } catch (const RtfPictureRefused& e) {
            outcome.refused = e.what();
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}

// The loop variable is unsigned so that a byte such as 0x89 gives the indexes 8 and 9; as a signed
// char it could be negative and index before the digits.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// 15 bytes: the 8 of the PNG signature, then text ending in braces and a backslash, which would be
// RTF syntax if raw data were parsed.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "data{}\\";

}  // namespace

TEST(RtfPictureReader, DataAsHexWithWhiteSpaceOrAsRawBinBytes) {
    // Hex in upper and lower case, split by spaces, tabs and line ends; \bin
    // bytes may hold braces and backslashes, and a group of the picture's
    // own (\*\blipuid) holds no data.
    const std::string hex = Hex(kPng);
    // The 15 bytes make 30 digits, cut after digit 5 and digit 15. Both cuts fall in the middle of
    // a byte, so the first half must survive the white space. In the second picture \bin15 and one
    // space come before exactly 15 raw bytes.
    const std::string document = "{\\rtf1{\\pict{\\*\\blipuid 00ff}\\pngblip\\picw2\n" + hex.substr(0, 5) + " \t\r\n" +
                                 hex.substr(5, 10) + "\r\n" + hex.substr(15) + "}" +
                                 "{\\pict\\pngblip\\bin" + std::to_string(kPng.size()) + " " + kPng + "}" +
                                 "{\\pict\\jpegblip 4A4B}}";
    const std::vector<Outcome> all = ReadAll(document);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].bytes, kPng) << all[0].refused;
    EXPECT_EQ(all[1].bytes, kPng) << all[1].refused;
    EXPECT_EQ(all[2].bytes, "JK");
    EXPECT_EQ(all[2].number, 3);
}

// A \nonshppict picture is dropped only when the \shppict before it gave a picture and no other
// picture came between; otherwise it may be the only form there is, and it is kept. A shape's
// \shprslt is dropped in the same way after the picture in its \shpinst. A \pict that does not
// open its group starts no picture.
TEST(RtfPictureReader, CopiesForOldReadersAreLeftOutOnlyAfterTheirPicture) {
    const std::string pic = "{\\pict\\pngblip 0102}";
    const std::string wmf = "{\\pict\\wmetafile8 0304}";
    struct Case {
        const char* name;
        std::string document;
        // The kind words come without their number: \wmetafile8 is expected as "wmetafile".
        std::vector<std::string> kinds;
    } cases[] = {
        {"pair", "{\\rtf1{\\*\\shppict" + pic + "}{\\nonshppict" + wmf + "}}", {"pngblip"}},
        {"copy alone", "{\\rtf1{\\nonshppict" + wmf + "}}", {"wmetafile"}},
        {"picture between", "{\\rtf1{\\*\\shppict" + pic + "}" + pic + "{\\nonshppict" + wmf + "}}",
         {"pngblip", "pngblip", "wmetafile"}},
        {"empty shppict", "{\\rtf1{\\*\\shppict}{\\nonshppict" + wmf + "}}", {"wmetafile"}},
        {"shape result", "{\\rtf1{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv " + pic + "}}}{\\shprslt" + wmf + "}}}",
         {"pngblip"}},
        {"inside object result and header",
         "{\\rtf1{\\header " + pic + "}{\\object{\\*\\objdata 0102}{\\result " + wmf + "}}}",
         {"pngblip", "wmetafile"}},
        {"pict not as destination", "{\\rtf1 text \\pict 0102}", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> kinds;
        int number = 0;
        for (const Outcome& o : ReadAll(c.document)) {
            kinds.push_back(o.kindWord);
            // Numbers start at 1 and rise by one over the pictures handed out.
            EXPECT_EQ(o.number, ++number) << c.name;
        }
        EXPECT_EQ(kinds, c.kinds) << c.name;
    }
}

// Every item handed out, in order: "pict N: bytes" or "object N: bytes".
std::vector<std::string> Items(const std::string& document, bool objects) {
    MemoryStreamSource source(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()));
    RtfPictureReader reader(source);
    // Switched on before the first NextPicture, so that no object data have been passed over by
    // then.
    if (objects) reader.HandOutObjectData();
    std::vector<std::string> items;
    while (std::optional<RtfPicture> item = reader.NextPicture()) {
        std::string bytes;
        // Smaller than some of the data, so ReadData has to carry on over several calls. "BCD"
        // fills the chunk exactly, and its end shows only as the 0 of the next call.
        std::uint8_t chunk[3];
        while (const std::size_t n = reader.ReadData(chunk)) bytes.append(reinterpret_cast<char*>(chunk), n);
        // Pictures and objects share one stream of items but have separate counters, so "pict 2"
        // can follow "object 1".
        items.push_back((item->objectData ? "object " : "pict ") + std::to_string(item->number) + ": " + bytes);
    }
    return items;
}

TEST(RtfPictureReader, ObjectDataAreHandedOutWhenAskedForAndCountedApart) {
    // The object's \result picture keeps its number among the pictures; a
    // \pict inside object data handed out is part of them, no picture.
    const std::string document =
        "{\\rtf1{\\pict\\pngblip 41}{\\object\\objemb{\\*\\objclass Word.Document.8}{\\*\\objdata 4243\n44}"
        "{\\result{\\pict\\emfblip 45}}}{\\object{\\*\\objdata{\\pict\\pngblip 46}47}}{\\*\\objdata\\bin2 HI}}";
    // When object data are not asked for, their own bytes are skipped, yet a \pict nested in them
    // counts as a picture: 46 comes out as "F", number 3.
    EXPECT_EQ(Items(document, false), (std::vector<std::string>{"pict 1: A", "pict 2: E", "pict 3: F"}));
    // When they are asked for, the nested group adds nothing to the object: 46 is left out and
    // only 47, "G", remains.
    EXPECT_EQ(Items(document, true), (std::vector<std::string>{"pict 1: A", "object 1: BCD", "pict 2: E",
                                                               "object 2: G", "object 3: HI"}));
}

// Object data: an OLE1 header (version, format, class, topic, item, native size) and the native data.
std::string Ole1(std::uint32_t format, const std::string& className, const std::string& native,
                 std::uint32_t nameLength = 0) {
    std::string bytes;
    // Lowest byte first: 0x0501 becomes 01 05 00 00.
    auto le32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    auto name = [&](const std::string& text) {
        // The stored length counts the closing zero, so "Package" is stored as 8. A nameLength
        // other than 0 replaces the length alone and leaves the text as it is, which lets a header
        // claim a longer name than it has.
        le32(nameLength ? nameLength : static_cast<std::uint32_t>(text.size() + 1));
        bytes += text + '\0';
    };
    le32(0x0501);
    le32(format);
    name(className);
    // Only format 2 carries native data here; for other formats the bytes end after the class name
    // and native is not used.
    if (format != 2) return bytes;
    name("");
    name("");
    le32(static_cast<std::uint32_t>(native.size()));
    return bytes + native;
}

TEST(RtfObjectHeader, TellsTheClassAndSizeOfAnEmbeddedObjectAndRefusesADamagedOne) {
    struct Case {
        const char* name;
        std::string data;
        std::string className;  // "" when nothing is embedded
        std::string refused;    // part of the refusal, "" when read
    } cases[] = {
        {"embedded", Ole1(2, "Word.Document.8", "NATIVE"), "Word.Document.8", ""},
        {"link", Ole1(1, "Word.Document.8", ""), "", ""},
        {"static picture", Ole1(5, "METAFILEPICT", ""), "", ""},
        {"cut in the header", Ole1(2, "Package", "x").substr(0, 20), "", "end inside the object's header"},
        {"version only", "\x01\x05", "", "end inside the object's header"},
        {"name too long", Ole1(2, "Package", "x", kMaxRtfObjectName + 1), "", "a name of 4097 bytes"},
    };
    // Cutting at 20 bytes ends the data right after the class name: 4 for the version, 4 for the
    // format, 4 for the length and 8 for "Package" with its zero. The "version only" data hold
    // just two of the version's four bytes.
    for (const Case& c : cases) {
        const std::string document = "{\\rtf1{\\*\\objdata " + Hex(c.data) + "}}";
        MemoryStreamSource source(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()));
        RtfPictureReader reader(source);
        reader.HandOutObjectData();
        // Moves the reader onto the object's data; ReadRtfObjectHeader then reads from there.
        ASSERT_TRUE(reader.NextPicture()) << c.name;
        try {
            const std::optional<RtfObjectHeader> header = ReadRtfObjectHeader(reader);
            // Reached only when nothing was thrown, so a case that expects a refusal fails here.
            EXPECT_EQ(c.refused, "") << c.name;
            EXPECT_EQ(header ? header->className : "", c.className) << c.name;
            // A link or static picture gives no header and has no native data to check.
            if (!header) continue;
            EXPECT_EQ(header->nativeSize, 6u) << c.name;
            std::uint8_t native[16];
            // Reading the header must stop exactly where the native data begin. ReadData fills the
            // buffer while the arguments are evaluated, before the string copies from it.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(native), reader.ReadData(native)), "NATIVE") << c.name;
        } catch (const RtfObjectRefused& e) {
            // Needed beside the search below, because find with an empty text matches at 0 and
            // would let an unexpected refusal pass.
            EXPECT_NE(c.refused, "") << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

// A reader that called itself for each group could run out of stack at this depth. The second
// picture, after all the closing braces, shows that the levels are also left correctly.
TEST(RtfPictureReader, DeepNestingCostsNothing) {
    const int depth = 200000;
    const std::string document = "{\\rtf1" + std::string(depth, '{') + "{\\pict\\jpegblip 4A}" +
                                 std::string(depth, '}') + "{\\pict\\pngblip 4B}}";
    const std::vector<Outcome> all = ReadAll(document);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].bytes, "J");
    EXPECT_EQ(all[1].bytes, "K");
}

TEST(RtfPictureReader, DamagedDataAreRefusedAndTheRestIsRead) {
    struct Case {
        const char* name;
        std::string picture;
        std::string why;  // part of the refusal
    } cases[] = {
        {"odd hex", "{\\pict\\pngblip 01020}", "half a byte"},
        {"not hex", "{\\pict\\pngblip 01zz02}", "character 'z'"},
        {"no data", "{\\pict\\pngblip\\picw3}", "no data"},
        {"unknown kind", "{\\pict\\pmmetafile8 0102}", "\\pmmetafile"},
        {"no kind", "{\\pict 0102}", "no kind"},
        {"bitmap header short", "{\\pict\\dibitmap0 2800}", "cut short"},
        {"ddb of 8 bits", "{\\pict\\wbitmap0\\picw1\\pich1\\wbmbitspixel8\\wbmwidthbytes2 0102}", "8 bits"},
        {"ddb rows short", "{\\pict\\wbitmap0\\picw16\\pich2\\wbmbitspixel1\\wbmwidthbytes2 0102}", "fewer"},
    };
    // Each damaged picture is followed by a sound one, which must still be read as "J". Examples
    // of the damage: 01020 is two bytes and a half; two rows of 2 bytes need 4 bytes, but only 2
    // are given.
    for (const Case& c : cases) {
        const std::vector<Outcome> all = ReadAll("{\\rtf1" + c.picture + "{\\pict\\jpegblip 4A}}");
        ASSERT_EQ(all.size(), 2u) << c.name;
        EXPECT_NE(all[0].refused.find(c.why), std::string::npos) << c.name << ": " << all[0].refused;
        EXPECT_EQ(all[1].bytes, "J") << c.name;
    }
    // The document's end cuts the last picture, in hex or in \bin data.
    for (const std::string& tail : {std::string("{\\pict\\pngblip 0102"), std::string("{\\pict\\pngblip\\bin10 abc"),
                                    std::string("{\\pict\\pngblip")}) {
        // The tail closes neither its picture nor the document. \bin10 promises ten bytes and
        // three follow; the last tail stops before any data, and is still refused for the
        // document's end.
        const std::vector<Outcome> all = ReadAll("{\\rtf1{\\pict\\jpegblip 4A}" + tail);
        ASSERT_EQ(all.size(), 2u) << tail;
        EXPECT_EQ(all[0].bytes, "J");
        EXPECT_NE(all[1].refused.find("document ends inside"), std::string::npos) << tail << ": " << all[1].refused;
    }
}

TEST(RtfPictureFile, MetafilesGetAPlaceableHeaderWithChecksum) {
    struct Case {
        const char* name;
        std::string words;
        // The goal size is in twips, 1440 to the inch, and is preferred to \picw and \pich. Sizes
        // too large for a signed 16-bit field are halved together with the units per inch, keeping
        // the real size: 70000 becomes 35000, still above 32767, then 17500, while 1000 becomes
        // 250 and 2540 becomes 635. With no size at all, one inch square is used.
        int width, height, perInch;
    } cases[] = {
        {"goal in twips", "\\wmetafile8\\picw19000\\pich27700\\picwgoal10772\\pichgoal15704", 10772, 15704, 1440},
        {"hundredths of mm", "\\wmetafile8\\picw19000\\pich27700", 19000, 27700, 2540},
        {"pixels", "\\wmetafile1\\picw300\\pich200", 300, 200, 96},
        {"too large halves", "\\wmetafile8\\picw70000\\pich1000", 17500, 250, 635},
        {"no size", "\\wmetafile8", 1440, 1440, 1440},
    };
    for (const Case& c : cases) {
        const std::vector<Outcome> all = ReadAll("{\\rtf1{\\pict" + c.words + " 0100 0900}}");
        ASSERT_EQ(all.size(), 1u);
        const std::string& file = all[0].bytes;
        // 22 bytes of placeable header and the 4 bytes of data.
        ASSERT_EQ(file.size(), 26u) << c.name << ": " << all[0].refused;
        const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
        EXPECT_EQ(ReadLe32(p), 0x9AC6CDD7u);
        // The left edge is 0, so the right and bottom edges at 10 and 12 are the width and height.
        EXPECT_EQ(ReadLe16(p + 6), 0) << c.name;
        EXPECT_EQ(ReadLe16(p + 10), c.width) << c.name;
        EXPECT_EQ(ReadLe16(p + 12), c.height) << c.name;
        EXPECT_EQ(ReadLe16(p + 14), c.perInch) << c.name;
        // The checksum is the XOR of the ten 16-bit words in front of it, bytes 0 to 19.
        std::uint16_t sum = 0;
        for (int i = 0; i < 20; i += 2) sum ^= ReadLe16(p + i);
        EXPECT_EQ(ReadLe16(p + 20), sum) << c.name;
        EXPECT_EQ(file.substr(22), std::string("\x01\x00\x09\x00", 4));
    }
    // A metafile stored with its header keeps it alone.
    const std::vector<Outcome> stored = ReadAll("{\\rtf1{\\pict\\wmetafile8 d7cdc69a 0000}}");
    // The first four bytes alone mark a stored header: these 6 bytes are shorter than a whole one
    // and still come out unchanged.
    EXPECT_EQ(stored[0].bytes, std::string("\xd7\xcd\xc6\x9a\x00\x00", 6));
}

TEST(RtfPictureFile, BitmapsGetAFileHeader) {
    // A core header with a 1-bit palette (3-byte entries), an info header
    // with bit-field masks: the pixels' offset counts both.
    std::string core("\x0c\x00\x00\x00\x02\x00\x01\x00\x01\x00\x01\x00", 12);
    // Two palette entries of 3 bytes, then one row of pixels padded to 4 bytes.
    core += std::string(6, '\x7f') + std::string(4, '\x80');
    std::string fields(40, '\0');
    // Header size 40, 16 bits a pixel and compression 3 (bit fields), so three 4-byte masks stand
    // between the header and the pixels.
    fields[0] = 40;
    fields[14] = 16;
    fields[16] = 3;
    fields += std::string(12, '\x1f') + std::string(4, '\x55');
    for (const auto& [dib, offset] : {std::pair{core, 14u + 12 + 6}, std::pair{fields, 14u + 40 + 12}}) {
        const std::vector<Outcome> all = ReadAll("{\\rtf1{\\pict\\dibitmap0 " + Hex(dib) + "}}");
        const std::string& file = all[0].bytes;
        // The 14-byte file header is put in front and the bitmap itself stays as it was.
        ASSERT_EQ(file.size(), 14 + dib.size()) << all[0].refused;
        const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
        EXPECT_EQ(file.substr(0, 2), "BM");
        EXPECT_EQ(ReadLe32(p + 2), file.size());
        EXPECT_EQ(ReadLe32(p + 10), offset);
        EXPECT_EQ(file.substr(14), dib);
    }
    // A monochrome device-dependent bitmap: rows of 2 bytes padded to 4, top down.
    const std::vector<Outcome> ddb =
        ReadAll("{\\rtf1{\\pict\\wbitmap0\\picw10\\pich2\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2 FFC0 8040}}");
    const std::string& file = ddb[0].bytes;
    // File header 14, info header 40, two palette entries of 4 bytes, two rows of 4 bytes: 70 in
    // all, with the pixels at 62.
    ASSERT_EQ(file.size(), 14u + 40 + 8 + 8) << ddb[0].refused;
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
    EXPECT_EQ(ReadLe32(p + 2), file.size());
    EXPECT_EQ(ReadLe32(p + 10), 62u);
    EXPECT_EQ(ReadLe32(p + 18), 10u);
    // A negative height means top-down rows, so they can stay in the order in which they are
    // stored.
    EXPECT_EQ(ReadLe32Signed(p + 22), -2);
    EXPECT_EQ(ReadLe16(p + 28), 1);
    // Black for bit 0, then white for bit 1, each as blue, green, red and a zero byte.
    EXPECT_EQ(file.substr(54, 8), std::string("\0\0\0\0\xff\xff\xff\0", 8));
    // FFC0 sets all ten pixels of the first row, 8040 the first and last of the second; two zero
    // bytes pad each row.
    EXPECT_EQ(file.substr(62), std::string("\xff\xc0\0\0\x80\x40\0\0", 8));
}

TEST(RtfPictureFile, PictGetsItsEmptyLeadAndTheOutputLimitCuts) {
    const std::vector<Outcome> pict = ReadAll("{\\rtf1{\\pict\\macpict 0011}}");
    // The lengths are given because the zeros would otherwise end the literals.
    EXPECT_EQ(pict[0].bytes, std::string(512, '\0') + std::string("\x00\x11", 2));

    ExtractionBounds bounds;
    // Three bytes just fit and a fourth goes over. The reader is driven by hand here, since
    // ReadAll does not catch ExtractionCut.
    bounds.maxBytes = 3;
    const std::string document = "{\\rtf1{\\pict\\pngblip 010203}{\\pict\\pngblip 01020304}}";
    MemoryStreamSource source(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()));
    RtfPictureReader reader(source);
    StringOutput out;
    EXPECT_EQ(WriteRtfPicture(reader, *reader.NextPicture(), out, bounds), 3u);
    StringOutput over;
    EXPECT_THROW(WriteRtfPicture(reader, *reader.NextPicture(), over, bounds), ExtractionCut);
}
