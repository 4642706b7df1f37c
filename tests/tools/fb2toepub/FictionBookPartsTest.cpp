// The reader's parts on small in-memory inputs: picture names, streamed
// base64, and the XHTML that odd nesting turns into.

#include "Base64Decoder.h"
#include "EpubWriter.h"
#include "FictionBookReader.h"
#include "PictureNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fb2toepub {
namespace {

// The binaries of one book in order, with the name expected for each at the same position.
struct NamingCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> binaries;  // id, content-type
    std::vector<std::string> expected;
};

void PrintTo(const NamingCase& c, std::ostream* out) { *out << c.name; }

class PictureNamingTest : public ::testing::TestWithParam<NamingCase> {};

TEST_P(PictureNamingTest, NamesEachBinary) {
    // One namer serves the whole case because it remembers the names it has given; the result for
    // an id depends on those before it.
    PictureNamer namer;
    std::vector<std::string> names;
    for (const auto& [id, type] : GetParam().binaries)
        names.push_back(namer.nameFor(id, ExtensionForMediaType(type)));
    EXPECT_EQ(names, GetParam().expected);
}

// An extension already in the id wins over the declared type, as Photo.JPEG shows, but the .1 of
// fig.1 does not count as one. Generated numbers count generated names, not binaries: in the last
// case A.PNG clashes with a.png and becomes picture-1.png, a would become a.png and gets
// picture-2.png, and the real id picture-2.png is then taken and gets picture-3.png.
INSTANTIATE_TEST_SUITE_P(
    Ids, PictureNamingTest,
    ::testing::Values(
        NamingCase{"KeepsAnIdWithExtension", {{"cover.jpg", "image/jpeg"}, {"Photo.JPEG", "image/png"}},
                   {"cover.jpg", "Photo.JPEG"}},
        NamingCase{"AddsTheTypesExtension",
                   {{"pic", "image/png"}, {"fig.1", "IMAGE/GIF"}, {"x", "image/jpeg; q=1"}},
                   {"pic.png", "fig.1.gif", "x.jpg"}},
        NamingCase{"UnknownTypeAddsNothing", {{"blob", "application/octet-stream"}}, {"blob"}},
        NamingCase{"UnsafeIdsGetGeneratedNames",
                   {{"../../x", "image/png"}, {"a/b", "image/png"}, {"", "image/jpeg"},
                    {"..", "image/png"}, {"a\\b.png", "image/png"}, {"what?.gif", "image/gif"}},
                   {"picture-1.png", "picture-2.png", "picture-3.jpg", "picture-4.png",
                    "picture-5.png", "picture-6.gif"}},
        NamingCase{"DuplicatesIgnoringCase",
                   {{"a.png", "image/png"}, {"A.PNG", "image/png"}, {"a", "image/png"},
                    {"picture-2.png", "image/png"}},
                   {"a.png", "picture-1.png", "picture-2.png", "picture-3.png"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A known signature decides even against the declared type. Without one, the declaration is used
// if it names a picture, with image/jpg normalised to image/jpeg; otherwise the type is the
// generic one.
TEST(ChooseMediaTypeTest, BytesWinOverTheDeclaredType) {
    EXPECT_EQ(ChooseMediaType("image/jpeg", "\x89PNG\r\n\x1A\n...."), "image/png");
    EXPECT_EQ(ChooseMediaType("image/jpg", "not a known picture"), "image/jpeg");
    EXPECT_EQ(ChooseMediaType("", "GIF89a..."), "image/gif");
    EXPECT_EQ(ChooseMediaType("text/plain", "plain"), "application/octet-stream");
}

TEST(Base64DecoderTest, ChunkBoundariesDoNotMatter) {
    const std::string text = "SGVs\nbG8s IHBp\r\nY3R1cmUh";  // "Hello, picture!"
    // The text has 24 characters and is fed in three pieces, which may be empty. A first cut at 2
    // splits the group SGVs, so the decoder has to carry bits from one feed to the next; other
    // cuts fall between a carriage return and its newline.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        for (std::size_t cut2 = cut; cut2 <= text.size(); cut2 += 3) {
            Base64Decoder decoder;
            decoder.feed(std::string_view(text).substr(0, cut));
            decoder.feed(std::string_view(text).substr(cut, cut2 - cut));
            decoder.feed(std::string_view(text).substr(cut2));
            ASSERT_TRUE(decoder.finish()) << cut << "," << cut2;
            EXPECT_EQ(decoder.take(), "Hello, picture!") << cut << "," << cut2;
        }
    }
}

TEST(Base64DecoderTest, PaddingAndDamage) {
    // A null result marks damaged input. Missing padding is accepted, as in QQ, but a lone Q holds
    // only 6 bits and makes no byte. Excess padding, data after padding and characters outside the
    // alphabet fail. QUJ= gives AB, with its two leftover bits dropped although they are not zero.
    const std::vector<std::pair<std::string, const char*>> cases{
        {"QQ==", "A"}, {"QQ", "A"}, {"QUI", "AB"}, {"QUJD", "ABC"}, {"", ""},
        {"QQ=A", nullptr}, {"Q", nullptr}, {"QQ===", nullptr}, {"QU@J", nullptr},
        {"QUJ=", "AB"}, {"QUJD=", nullptr}};
    for (const auto& [text, expected] : cases) {
        Base64Decoder decoder;
        decoder.feed(text);
        EXPECT_EQ(decoder.finish(), expected != nullptr) << text;
        // The bytes are taken only after finish has accepted the input.
        if (expected) {
            EXPECT_EQ(decoder.take(), expected) << text;
        }
    }
}

// Wraps the markup in a minimal book with one picture, p, runs it through reader and layout, and
// returns what stands between the body tags of the first chapter. The result is empty if there is
// no such chapter.
std::string ChapterMarkup(const std::string& body) {
    const Book book = ReadFictionBook(
        "<FictionBook xmlns:l='http://www.w3.org/1999/xlink'><body>" + body +
            "</body><binary id='p' content-type='image/png'>iVBORw0KGgo=</binary></FictionBook>",
        "test");
    std::string markup;
    for (const EpubEntry& entry : LayOutEpub(book, "test")) {
        if (entry.name == "OEBPS/chapter-1.xhtml") {
            const std::string_view page = entry.data();
            // Skips the 7 characters of the opening tag and its newline.
            const auto start = page.find("<body>\n") + 7;
            markup = std::string(page.substr(start, page.find("\n</body>") - start));
        }
    }
    return markup;
}

// Reading systems parse chapters as XML and many validate them: whatever the
// source nests, blocks never land inside a paragraph, and tables hold rows.
TEST(ChapterMarkupTest, OddNestingStaysValidXhtml) {
    // Inside a paragraph, sections and tables shrink to their text, and loose text between table
    // cells is dropped. A link inside a link keeps only its text. Links to local files or unknown
    // ids lose their target but keep the text, while images without a matching binary vanish. An
    // id with a space is replaced, and its repetition is left out.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"<p>a<section>b</section><table>x<tr>y<td>z</td></tr></table></p>", "<p>abxyz</p>"},
        {"<table>x<tr>y<td>z</td><p>q</p></tr></table>", "<table><tr><td>z</td></tr></table>"},
        {"<p><a l:href='http://x.example/?a&amp;b'>1<a l:href='#q'>2</a></a></p>",
         "<p><a href=\"http://x.example/?a&amp;b\">12</a></p>"},
        {"<p><a l:href='file:///etc/passwd'>f</a><a l:href='#nowhere'>n</a></p>",
         "<p><a>f</a><a>n</a></p>"},
        {"<title><p>One</p><empty-line/><p>Two</p></title>",
         "<h1 class=\"title\">One<br/><br/>Two</h1>"},
        {"<p>x<image l:href='#p'/><image l:href='#missing'/><image l:href='http://x/y.png'/></p>",
         "<p>x<img src=\"images/p.png\" alt=\"\"/></p>"},
        {"<p id='a b'>1</p><p id='a b'>2</p><p id='ok'>3</p>",
         "<p id=\"fb2-id-1\">1</p><p>2</p><p id=\"ok\">3</p>"},
    };
    for (const auto& [body, expected] : cases) EXPECT_EQ(ChapterMarkup(body), expected) << body;
}

TEST(ChapterMarkupTest, EachTopLevelSectionIsAChapter) {
    const Book book = ReadFictionBook(
        "<FictionBook><body><title><p>Book</p></title>"
        "<section><title><p>One</p></title><section><p>inner</p></section></section>"
        "<section><p>untitled</p></section></body>"
        "<body name='notes'><section><title><p>Notes</p></title></section></body></FictionBook>",
        "test");
    // Two sections and the notes make three chapters: the nested section adds none. The body's
    // title opens the first chapter and names it, ahead of the section's own title One.
    ASSERT_EQ(book.chapters.size(), 3u);
    EXPECT_EQ(book.chapters[0].title, "Book");
    EXPECT_EQ(book.chapters[1].title, "");
    EXPECT_EQ(book.chapters[2].title, "Notes");
}

}  // namespace
}  // namespace fb2toepub
