// The command line as data, and the XML parts of the package.
#include <gtest/gtest.h>

#include "ConversionError.h"
#include "Converter.h"
#include "PackageWriter.h"
#include "TestSupport.h"

namespace b2x::test {
namespace {

// One row of the parse table. The kind decides which half of the test runs: a value means the
// arguments must parse to that kind, nullopt means they must be refused with a usage error.
struct LineCase {
    const char* name;
    std::vector<std::string> args;
    std::optional<PackageKind> kind;  // nullopt: a usage error
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, ParsesOrRefuses) {
    const LineCase& c = GetParam();
    if (c.kind) {
        // Every row goes in as Doc2x, and the one with out.pptx still expects Presentation: the
        // kind follows the suffix of the output, not the tool.
        const CommandLine line = parseCommandLine(Tool::Doc2x, c.args);
        EXPECT_EQ(line.kind, *c.kind);
        EXPECT_EQ(line.input, "in.doc");
        // Three letters are enough for rows that differ in folder, suffix and case: /w/out.DOTX
        // and /a b/out put.docx both give out.
        EXPECT_EQ(line.output.filename().string().substr(0, 3), "out");
    } else {
        try {
            parseCommandLine(Tool::Doc2x, c.args);
            FAIL() << "accepted";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.failure(), Failure::Usage);
            EXPECT_NE(std::string(e.what()).find("usage: doc2x"), std::string::npos) << e.what();
        }
    }
}

// The generator at the end makes each row's name part of a test name, so names must be unique and
// hold letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Tools, CommandLineTest,
    ::testing::Values(
        LineCase{"Document", {"in.doc", "-o", "/w/out.docx"}, PackageKind::WordDocument},
        LineCase{"TemplateUpperCase", {"in.doc", "-o", "/w/out.DOTX"}, PackageKind::WordTemplate},
        LineCase{"OutputFirst", {"-o", "out.pptx", "in.doc"}, PackageKind::Presentation},
        LineCase{"OutputNameWithSpaces",
                 {"in.doc", "-o", "/a b/out put.docx"},
                 PackageKind::WordDocument},
        LineCase{"Nothing", {}, std::nullopt}, LineCase{"NoOutput", {"in.doc"}, std::nullopt},
        LineCase{"DashOAtTheEnd", {"in.doc", "-o"}, std::nullopt},
        LineCase{"OtherSuffix", {"in.doc", "-o", "out.zip"}, std::nullopt},
        LineCase{"OldSuffix", {"in.doc", "-o", "out.doc"}, std::nullopt},
        LineCase{"OnlyASuffix", {"in.doc", "-o", ".docx"}, std::nullopt},
        LineCase{"TwoInputs", {"in.doc", "b.doc", "-o", "out.docx"}, std::nullopt},
        LineCase{"TwoOutputs", {"in.doc", "-o", "out.docx", "-o", "out2.docx"}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain substring search, so the expected snippets below depend on the exact order and spacing
// of attributes in the generated XML.
bool contains(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

TEST(PackageParts, EveryPictureIsTypedRelatedAndShown) {
    // Two pictures share the jpeg suffix and the three widths differ, so a cx value found in the
    // main part points to one picture.
    const std::vector<PackagePicture> pictures = {
        {"image1.jpeg", "jpeg", "image/jpeg", {100, 200}},
        {"image2.wmf", "wmf", "image/x-wmf", {300, 400}},
        {"image3.jpeg", "jpeg", "image/jpeg", {500, 600}}};
    for (PackageKind kind : {PackageKind::WordDocument, PackageKind::WordTemplate}) {
        const auto parts = packageXmlParts(kind, pictures);
        const std::string types = partText(parts, "[Content_Types].xml");
        EXPECT_TRUE(contains(types, "Extension=\"jpeg\" ContentType=\"image/jpeg\""));
        EXPECT_TRUE(contains(types, "Extension=\"wmf\" ContentType=\"image/x-wmf\""));
        EXPECT_TRUE(contains(types, kind == PackageKind::WordTemplate
                                        ? "wordprocessingml.template.main+xml"
                                        : "wordprocessingml.document.main+xml"));
        const std::string rels = partText(parts, "word/_rels/document.xml.rels");
        const std::string main = partText(parts, "word/document.xml");
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            // Relationship ids count from 1 while the vector counts from 0: pictures[0] is rId1.
            // The same id must stand in the relationships and in the main part, or the picture
            // would not resolve.
            const std::string rid = "rId" + std::to_string(i + 1);
            EXPECT_TRUE(
                contains(rels, "Id=\"" + rid +
                                   "\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                   "2006/relationships/image\" Target=\"media/" +
                                   pictures[i].fileName + "\""));
            EXPECT_TRUE(contains(main, "r:embed=\"" + rid + "\""));
            EXPECT_TRUE(contains(main, "cx=\"" + std::to_string(pictures[i].extent.cx) + "\""));
        }
    }
    const auto parts = packageXmlParts(PackageKind::Presentation, pictures);
    const std::string presentation = partText(parts, "ppt/presentation.xml");
    for (std::size_t i = 1; i <= pictures.size(); ++i) {
        const std::string n = std::to_string(i);
        EXPECT_TRUE(contains(partText(parts, "ppt/slides/_rels/slide" + n + ".xml.rels"),
                             "Target=\"../media/" + pictures[i - 1].fileName + "\""));
        // Relationship ids are local to a slide's own rels part, which is why the same rId2 is
        // expected on slide after slide.
        EXPECT_TRUE(contains(partText(parts, "ppt/slides/slide" + n + ".xml"), "r:embed=\"rId2\""));
        EXPECT_TRUE(
            contains(partText(parts, "[Content_Types].xml"), "/ppt/slides/slide" + n + ".xml"));
    }
    // Slide ids start at 256, the lowest the format allows, so the third slide has 258. Its
    // relationship id is counted separately and is rId5 here.
    EXPECT_TRUE(contains(presentation, "<p:sldId id=\"258\" r:id=\"rId5\"/>"));
}

// With no pictures the body still needs a paragraph and the slide list a first slide, with id 256.
// The rels parts must then name no image, since there is no media file to point at.
TEST(PackageParts, NoPicturesStillMakeACompleteMainPart) {
    const auto word = packageXmlParts(PackageKind::WordDocument, {});
    EXPECT_TRUE(contains(partText(word, "word/document.xml"), "<w:body><w:p/>"));
    EXPECT_FALSE(contains(partText(word, "word/_rels/document.xml.rels"), "image"));
    const auto slides = packageXmlParts(PackageKind::Presentation, {});
    EXPECT_TRUE(
        contains(partText(slides, "ppt/presentation.xml"), "<p:sldIdLst><p:sldId id=\"256\""));
    EXPECT_FALSE(contains(partText(slides, "ppt/slides/_rels/slide1.xml.rels"), "image"));
}

}  // namespace
}  // namespace b2x::test
