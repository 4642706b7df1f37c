// Where the converters say a legacy document shows each picture: which parts
// of the package they write relate it.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "CompoundFile.h"
#include "PackageWriter.h"
#include "TestSupport.h"

namespace b2x::test {
namespace {

namespace fs = std::filesystem;

// Relationship part -> the pictures it relates, in order ("image1.png image3.wmf").
std::map<std::string, std::string> relatedPictures(const std::vector<ZipEntry>& entries) {
    static const std::regex target("Target=\"[^\"]*media/([^\"]+)\"");
    std::map<std::string, std::string> related;
    for (const ZipEntry& e : entries) {
        if (!e.name.ends_with(".rels")) continue;
        const std::string text = e.text();
        std::string list;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), target);
             it != std::sregex_iterator(); ++it)
            list += (list.empty() ? "" : " ") + (*it)[1].str();
        if (!list.empty()) related[e.name] = list;
    }
    return related;
}

bool toldPlaces(const std::vector<ZipEntry>& entries) {
    for (const ZipEntry& e : entries)
        if (e.name == "docProps/custom.xml")
            return e.text().find(kPlacesProperty) != std::string::npos;
    return false;
}

std::size_t slideCount(const std::vector<ZipEntry>& entries) {
    return std::count_if(entries.begin(), entries.end(), [](const ZipEntry& e) {
        return e.name.starts_with("ppt/slides/slide") && e.name.ends_with(".xml");
    });
}

struct PlacesCase {
    const char* name;
    std::string input;
    std::string output;
    std::size_t slides;  // presentations
    std::map<std::string, std::string> related;
};

void PrintTo(const PlacesCase& c, std::ostream* os) { *os << c.name; }

class PicturePlacesTest : public ::testing::TestWithParam<PlacesCase> {};

TEST_P(PicturePlacesTest, EachPartRelatesThePicturesTheDocumentShowsThere) {
    const PlacesCase& c = GetParam();
    TempDir out;
    const fs::path package = out.path() / c.output;
    const bool word = c.input.ends_with(".doc");
    const RunResult r =
        (word ? doc2x : ppt2x)({dataPath(c.input).string(), "-o", package.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto entries = readZip(package);
    EXPECT_TRUE(toldPlaces(entries));
    EXPECT_EQ(relatedPictures(entries), c.related);
    if (!word) {
        EXPECT_EQ(slideCount(entries), c.slides);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, PicturePlacesTest,
    ::testing::Values(
        // Slide 1: the photo and the diagram; slide 2: the icon and the
        // chart; slide 3: the photo again, stored once.
        PlacesCase{"SlidesOfAPresentation",
                   "ppt/lo-pictures.ppt",
                   "a.pptx",
                   3,
                   {{"ppt/slides/_rels/slide1.xml.rels", "image1.jpeg image2.png"},
                    {"ppt/slides/_rels/slide2.xml.rels", "image3.png image4.wmf"},
                    {"ppt/slides/_rels/slide3.xml.rels", "image1.jpeg"}}},
        // Slides 2 and 3 show the red picture, slide 3 the green one too;
        // the master shows the blue one, which is on no slide of its own.
        PlacesCase{"MasterAndSlides",
                   "provenance/legacy-slides.ppt",
                   "b.pptx",
                   4,
                   {{"ppt/slideMasters/_rels/slideMaster1.xml.rels", "image1.png"},
                    {"ppt/slides/_rels/slide2.xml.rels", "image2.png"},
                    {"ppt/slides/_rels/slide3.xml.rels", "image2.png image3.png"}}},
        // Slides 1, 3 and 16 show pictures, as LibreOffice reads them too;
        // the document names notes pages it does not hold.
        PlacesCase{"NotesPagesMissing",
                   "ppt/41246-2.ppt",
                   "d.pptx",
                   16,
                   {{"ppt/slides/_rels/slide1.xml.rels", "image2.png"},
                    {"ppt/slides/_rels/slide3.xml.rels", "image3.wmf"},
                    {"ppt/slides/_rels/slide16.xml.rels", "image1.jpeg"}}},
        // The body's picture inline, the header's floating (stored last, as
        // a picture the main text does not show), the footer's inline.
        PlacesCase{"BodyHeaderAndFooter",
                   "provenance/legacy-parts.doc",
                   "c.docx",
                   0,
                   {{"word/_rels/document.xml.rels", "image1.png"},
                    {"word/_rels/footer1.xml.rels", "image2.png"},
                    {"word/_rels/header1.xml.rels", "image3.png"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each story with pictures is a part of its own, related from the document
// as a real package relates it; what is used in no story is related from the
// glossary, which is in none.
TEST(PicturePlaces, EveryStoryIsAPartOfItsOwn) {
    std::vector<PackagePicture> pictures;
    for (int i = 1; i <= 5; ++i)
        pictures.push_back({"image" + std::to_string(i) + ".png", "png", "image/png", {10, 10}});
    PicturePlaces places;
    auto story = [&](WordStory s) -> std::vector<std::size_t>& {
        return places.stories[static_cast<std::size_t>(s)];
    };
    story(WordStory::Body) = {0};
    story(WordStory::Header) = {1};
    story(WordStory::Footer) = {2};
    story(WordStory::Footnotes) = {1};
    story(WordStory::Endnotes) = {3};
    story(WordStory::Comments) = {3};
    places.elsewhere = {4};
    const auto parts = packageXmlParts(PackageKind::WordDocument, pictures, &places);
    std::vector<ZipEntry> entries;
    for (const PackagePart& p : parts) entries.push_back({p.name, {p.text.begin(), p.text.end()}});
    EXPECT_TRUE(toldPlaces(entries));
    EXPECT_EQ(relatedPictures(entries),
              (std::map<std::string, std::string>{
                  {"word/_rels/document.xml.rels", "image1.png"},
                  {"word/_rels/header1.xml.rels", "image2.png"},
                  {"word/_rels/footer1.xml.rels", "image3.png"},
                  {"word/_rels/footnotes.xml.rels", "image2.png"},
                  {"word/_rels/endnotes.xml.rels", "image4.png"},
                  {"word/_rels/comments.xml.rels", "image4.png"},
                  {"word/glossary/_rels/document.xml.rels", "image5.png"}}));
    const std::string rels = partText(parts, "word/_rels/document.xml.rels");
    const std::string types = partText(parts, "[Content_Types].xml");
    for (const char* type :
         {"header", "footer", "footnotes", "endnotes", "comments", "glossaryDocument"})
        EXPECT_NE(rels.find(std::string("relationships/") + type + "\""), std::string::npos)
            << type;
    for (const char* part :
         {"header1", "footer1", "footnotes", "endnotes", "comments", "glossary/document"})
        EXPECT_NE(types.find(std::string("/word/") + part + ".xml"), std::string::npos) << part;
    const std::string body = partText(parts, "word/document.xml");
    EXPECT_NE(body.find("<w:headerReference w:type=\"default\" r:id=\"rIdPart1\"/>"),
              std::string::npos);
    EXPECT_NE(body.find("<w:footerReference w:type=\"default\" r:id=\"rIdPart2\"/>"),
              std::string::npos);
}

// A presentation whose edits cannot be followed gets a slide per picture
// and no claim that its slides are the document's.
TEST(PicturePlaces, UnreadableSlidesClaimNothing) {
    TempDir out;
    const fs::path broken = out.path() / "broken.ppt";
    {
        auto file = CompoundFile::open(dataPath("ppt/lo-pictures.ppt"));
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> streams;
        for (const char* name : {"PowerPoint Document", "Current User", "Pictures"}) {
            ByteSource* s = file->stream(name);
            ASSERT_NE(s, nullptr) << name;
            std::vector<std::uint8_t> bytes(s->size());
            ASSERT_TRUE(s->readAt(0, bytes.data(), bytes.size()));
            streams.emplace_back(name, bytes);
        }
        // The current user's offset of the last edit, past the document's end.
        std::vector<std::uint8_t>& user = streams[1].second;
        ASSERT_GE(user.size(), 20u);
        user[16] = user[17] = user[18] = user[19] = 0x7F;
        writeCompoundFile(broken, streams);
    }
    const fs::path package = out.path() / "a.pptx";
    const RunResult r = ppt2x({broken.string(), "-o", package.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto entries = readZip(package);
    EXPECT_FALSE(toldPlaces(entries));
    EXPECT_EQ(slideCount(entries), 4u);
}

}  // namespace
}  // namespace b2x::test
