// Finding the pictures of a Word document, on small documents built here
// stream by stream: which character runs are inline pictures, which blip
// store entries are pictures, and what a missing stream costs.
#include <gtest/gtest.h>

#include "ConversionError.h"
#include "RecordBuilder.h"
#include "TestSupport.h"
#include "WordPictures.h"

namespace b2x::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kTextFc = 1024;     // where the text lies in WordDocument
constexpr std::uint32_t kPagePn = 3;        // the character property page, at 3 * 512
constexpr std::uint16_t kPicLocation = 0x6A03;

// A PNG BLIP whose id and bytes are told apart by one byte.
Bytes png(std::uint8_t which) {
    return bitmapBlip(0xF01E, 0x6E0, which, {0x89, 'P', 'N', 'G', which, which});
}

// A blip store entry: the fixed part, then an embedded BLIP if one is given.
Bytes fbse(std::uint32_t cRef, std::uint32_t foDelay, const Bytes& embedded, std::uint8_t uid) {
    Bytes body = {6, 6};
    body.insert(body.end(), 16, uid);
    put16(body, 0);
    put32(body, 100);  // size
    put32(body, cRef);
    put32(body, foDelay);
    body.insert(body.end(), {0, 0, 0, 0});  // usage, name length, unused
    append(body, embedded);
    Bytes r = recordHeader(2, 6, 0xF007, static_cast<std::uint32_t>(body.size()));
    append(r, body);
    return r;
}

// One character of the text, its picture location if any.
struct Char {
    std::uint8_t c;
    std::optional<std::uint32_t> location;
};

struct WordDocument {
    Bytes wordDocument;
    Bytes table;
    Bytes data;
};

// A Word 97 document whose 8-bit text is the given characters, one run
// each, and whose blip store holds the given entries.
WordDocument buildWord(const std::vector<Char>& text, const std::vector<Bytes>& store,
                       const Bytes& data) {
    WordDocument doc;
    Bytes& wd = doc.wordDocument;
    wd.assign(4 * 512, 0);
    auto set16 = [&](std::size_t at, std::uint16_t v) {
        wd[at] = static_cast<std::uint8_t>(v);
        wd[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto set32 = [&](std::size_t at, std::uint32_t v) {
        set16(at, static_cast<std::uint16_t>(v));
        set16(at + 2, static_cast<std::uint16_t>(v >> 16));
    };
    set16(0, 0xA5EC);
    set16(2, 0x00C1);
    set16(10, 0x0200);  // the table stream is 1Table
    set16(32, 14);
    set16(34 + 28, 22);
    const std::size_t pairsCount = 36 + 28 + 88;
    set16(pairsCount, 93);
    const std::size_t pairs = pairsCount + 2;
    auto setPair = [&](std::size_t index, std::uint32_t fc, std::uint32_t lcb) {
        set32(pairs + 8 * index, fc);
        set32(pairs + 8 * index + 4, lcb);
    };
    for (std::size_t i = 0; i < text.size(); ++i) wd[kTextFc + i] = text[i].c;

    // The character property page: one run per character.
    const std::size_t page = kPagePn * 512;
    const std::size_t runs = text.size();
    std::size_t props = 510;
    for (std::size_t r = 0; r <= runs; ++r) set32(page + 4 * r, kTextFc + static_cast<std::uint32_t>(r));
    for (std::size_t r = 0; r < runs; ++r) {
        if (!text[r].location) continue;
        props -= 8;  // count byte, modifier, operand, padding to an even offset
        wd[page + props] = 6;
        set16(page + props + 1, kPicLocation);
        set32(page + props + 3, *text[r].location);
        wd[page + 4 * (runs + 1) + r] = static_cast<std::uint8_t>(props / 2);
    }
    wd[page + 511] = static_cast<std::uint8_t>(runs);

    Bytes& t = doc.table;
    // Bin table: the page covers the text.
    const std::uint32_t binAt = static_cast<std::uint32_t>(t.size());
    put32(t, kTextFc);
    put32(t, kTextFc + static_cast<std::uint32_t>(runs));
    put32(t, kPagePn);
    setPair(12, binAt, 12);
    // Piece table: one piece of 8-bit characters.
    const std::uint32_t clxAt = static_cast<std::uint32_t>(t.size());
    t.push_back(0x02);
    put32(t, 4 * 2 + 8);
    put32(t, 0);
    put32(t, static_cast<std::uint32_t>(runs));
    put16(t, 0);
    put32(t, 0x40000000 | (kTextFc * 2));
    put16(t, 0);
    setPair(33, clxAt, static_cast<std::uint32_t>(t.size() - clxAt));
    // Drawing group with its blip store.
    Bytes entries;
    for (const Bytes& e : store) append(entries, e);
    Bytes bstore = recordHeader(0xF, static_cast<std::uint16_t>(store.size()), 0xF001,
                                static_cast<std::uint32_t>(entries.size()));
    append(bstore, entries);
    Bytes dgg = recordHeader(0xF, 0, 0xF000, static_cast<std::uint32_t>(bstore.size()));
    append(dgg, bstore);
    const std::uint32_t dggAt = static_cast<std::uint32_t>(t.size());
    append(t, dgg);
    setPair(50, dggAt, static_cast<std::uint32_t>(dgg.size()));
    doc.data = data;
    return doc;
}

// An inline picture in the Data stream: its 0x44-byte header, an empty shape
// container, then a blip store entry that embeds the BLIP.
Bytes inlinePicture(const Bytes& blip, std::uint8_t uid) {
    Bytes body = recordHeader(0xF, 0, 0xF004, 0);
    append(body, fbse(1, 0xFFFFFFFF, blip, uid));
    Bytes p;
    put32(p, static_cast<std::uint32_t>(0x44 + body.size()));
    put16(p, 0x44);
    put16(p, 0x64);
    p.resize(0x44, 0);
    append(p, body);
    return p;
}

std::vector<std::uint8_t> firstIds(const BlipCollection& found) {
    std::vector<std::uint8_t> ids;
    for (const BlipRef& b : found.blips()) ids.push_back(b.uid[0]);
    return ids;
}

BlipCollection collect(WordDocument& doc, bool withData = true) {
    MemorySource wd("WordDocument", doc.wordDocument);
    MemorySource table("1Table", doc.table);
    MemorySource data("Data", doc.data);
    BlipCollection found;
    collectWordPictures({&wd, nullptr, &table, withData ? &data : nullptr}, found);
    return found;
}

// Two inline pictures in the Data stream: 0xA1 at offset 0, 0xD4 behind it.
struct TwoInline {
    Bytes data;
    std::uint32_t second = 0;
};
TwoInline twoInlinePictures() {
    TwoInline t;
    t.data = inlinePicture(png(0xA1), 0xA1);
    t.second = static_cast<std::uint32_t>(t.data.size());
    append(t.data, inlinePicture(png(0xD4), 0xD4));
    return t;
}

TEST(WordPictures, OnlyThePictureCharacterMakesAnInlinePicture) {
    const TwoInline pics = twoInlinePictures();
    // A field: begin, instruction, separator, the picture, end; the end mark
    // and a padding space carry the location of another picture, stale.
    WordDocument doc = buildWord({{0x13, {}},
                                  {'X', {}},
                                  {0x14, {}},
                                  {0x01, 0u},
                                  {0x15, pics.second},
                                  {' ', pics.second},
                                  {0x0D, {}}},
                                 {}, pics.data);
    const BlipCollection found = collect(doc);
    EXPECT_EQ(firstIds(found), std::vector<std::uint8_t>{0xA1});
    EXPECT_TRUE(found.damage().empty()) << found.damage()[0];
}

TEST(WordPictures, UnusedBlipStoreEntriesAreNoPicturesEvenWhenBroken) {
    const std::vector<Bytes> store = {
        fbse(0, 0xFFFFFFFF, png(0xB2), 0xB2),  // unused, intact
        fbse(0, 50206, {}, 0xB3),              // unused, its offset outside WordDocument
        fbse(1, 0xFFFFFFFF, png(0xC3), 0xC3),  // used (a header picture, say)
    };
    WordDocument doc = buildWord({{0x01, 0u}, {0x0D, {}}}, store, inlinePicture(png(0xA1), 0xA1));
    const BlipCollection found = collect(doc);
    EXPECT_EQ(firstIds(found), (std::vector<std::uint8_t>{0xA1, 0xC3}));
    EXPECT_TRUE(found.damage().empty()) << found.damage()[0];

    // A used entry that points outside is left out with a warning; the rest stays.
    WordDocument broken = buildWord({{0x01, 0u}, {0x0D, {}}}, {fbse(2, 50206, {}, 0xB3)},
                                    inlinePicture(png(0xA1), 0xA1));
    const BlipCollection salvaged = collect(broken);
    EXPECT_EQ(firstIds(salvaged), std::vector<std::uint8_t>{0xA1});
    ASSERT_EQ(salvaged.damage().size(), 1u);
    EXPECT_NE(salvaged.damage()[0].find("outside the WordDocument stream (offset 50206)"),
              std::string::npos)
        << salvaged.damage()[0];
}

TEST(WordPictures, InlinePictureWithoutDataStreamIsToldNotDroppedSilently) {
    WordDocument doc = buildWord({{0x01, 0u}, {0x0D, {}}}, {fbse(1, 0xFFFFFFFF, png(0xC3), 0xC3)},
                                 {});
    const BlipCollection found = collect(doc, false);
    EXPECT_EQ(firstIds(found), std::vector<std::uint8_t>{0xC3});
    ASSERT_EQ(found.damage().size(), 1u);
    EXPECT_NE(found.damage()[0].find("no Data stream"), std::string::npos) << found.damage()[0];
}

TEST(WordPictures, Word6And95AreToldByTheirMarkOrTheirVersion) {
    for (const auto& [ident, nFib] : {std::pair<std::uint16_t, std::uint16_t>{0xA5DC, 0x0065},
                                      {0xA5EC, 0x0068}}) {
        Bytes fib(64, 0);
        fib[0] = static_cast<std::uint8_t>(ident);
        fib[1] = static_cast<std::uint8_t>(ident >> 8);
        fib[2] = static_cast<std::uint8_t>(nFib);
        MemorySource wd("WordDocument", fib);
        try {
            readWordFileInfo(wd);
            FAIL() << "read as Word 97";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.failure(), Failure::OlderVersion);
            EXPECT_EQ(std::string(e.what()),
                      "a Word 6.0/95 document; only Word 97-2003 documents are read");
        }
    }
}

// Stream names in any letter case, through the tools and libgsf.
TEST(StreamNames, AreComparedWithoutRegardToCase) {
    TempDir folder;
    const TwoInline pics = twoInlinePictures();
    WordDocument doc = buildWord({{0x01, 0u}, {0x01, pics.second}}, {}, pics.data);
    const fs::path word = folder.path() / "lower.doc";
    writeCompoundFile(word, {{"worddocument", doc.wordDocument},
                             {"1table", doc.table},
                             {"data", doc.data}});
    RunResult r = doc2x({word.string(), "-o", (folder.path() / "word.docx").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> names;
    for (const ZipEntry& e : readZip(folder.path() / "word.docx"))
        if (e.name.starts_with("word/media/")) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"word/media/image1.png", "word/media/image2.png"}));

    const fs::path slides = folder.path() / "upper.ppt";
    Bytes pictures = png(0x11);
    append(pictures, png(0x12));
    writeCompoundFile(slides, {{"POWERPOINT DOCUMENT", Bytes(16, 0)},
                               {"current user", Bytes(32, 0)},
                               {"pictures", pictures}});
    r = ppt2x({slides.string(), "-o", (folder.path() / "slides.pptx").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::size_t media = 0;
    for (const ZipEntry& e : readZip(folder.path() / "slides.pptx"))
        media += e.name.starts_with("ppt/media/");
    EXPECT_EQ(media, 2u);

    // A real file saved with lower-case names (it holds no picture).
    r = doc2x({dataPath("doc/47950_lower.doc").string(), "-o", (folder.path() / "real.docx").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace b2x::test
