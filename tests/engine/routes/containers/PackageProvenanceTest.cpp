/*
 * Checks what the engine reports about where extracted pictures are shown in their document: on
 * slides, sheets, pages, spine places or in document parts, and whether they are used at all. A
 * test packs a small package from strings or takes a fixture from disk and gives it to Places,
 * which runs the engine, puts each written picture's provenance into one line through Describe,
 * and returns a map from entry name to line. The map is compared whole with an expected Table, so
 * a missing or an extra picture fails as surely as a wrong place. Tests of legacy documents bring
 * an engine of their own. The last test leaves the engine out and calls ResolvePartReference
 * directly, with a folder and a reference.
 */
#include <gtest/gtest.h>

#include <map>

#include "EngineRun.h"
#include "EngineTestOptions.h"
#include "ExtractionEngine.h"
#include "PackageIndex.h"
#include "TestSupport.h"

using namespace glimmer;
using test::ZipEntry;

namespace {

// Ends in a slash, so a fixture's relative path can be appended as it stands.
const std::string kData = std::string(GLIMMERDOC_TEST_DATA) + "/";

// One line per picture: "slides 2,5", "sheets Costs,Photos", "parts body,header",
// "spine 1:OPS/a.xhtml", "pages 1", then "used", "unused" or nothing.
std::string Describe(const PictureProvenance& p) {
    std::string text;
    // An empty list writes nothing, not even its name. The space before a name is written only
    // when text already holds something, so Slides {2,5} with Used true gives "slides 2,5 used",
    // and Used alone gives "used" without a leading space.
    auto list = [&](const char* name, const auto& items, auto show) {
        if (items.empty()) return;
        text += std::string(text.empty() ? "" : " ") + name + " ";
        for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + show(items[i]);
    };
    auto number = [](int n) { return std::to_string(n); };
    auto same = [](const std::string& s) { return s; };
    // The order of these calls is part of what the expected tables compare: a picture with two
    // kinds of place would list them in this order. Within a kind, items stay in the order the
    // engine gave them, so "footnotes,endnotes" and "endnotes,footnotes" are different results.
    list("slides", p.Slides, number);
    list("sheets", p.Sheets, same);
    list("pages", p.Pages, number);
    list("spine", p.Spine, [](const SpinePlace& s) { return std::to_string(s.Position) + ":" + s.Href; });
    list("parts", p.Parts, same);
    // Used has three states. Unset adds no word, so a picture about which nothing is known gives
    // an empty string; the tests tell that apart from "unused", which is a claim that nothing
    // shows the picture.
    if (p.Used) text += std::string(text.empty() ? "" : " ") + (*p.Used ? "used" : "unused");
    return text;
}

// Each test gets a new fixture object, so its folders, its engine and its run counter start
// afresh, and files written by one test are not met by another.
class PackageProvenanceTest : public testing::Test {
protected:
    // Entry -> description of every picture written.
    std::map<std::string, std::string> Places(const std::string& document, std::int64_t* count = nullptr,
                                              ExtractionEngine* with = nullptr) {
        // The counter gives each run in a test its own output folder, "1", then "2", so a second
        // run on the same document does not write among the results of the first. A test that
        // needs converters passes its own engine in with; the others share the fixture's.
        const ExtractionJob job = test::RunDocument(with ? *with : engine, document,
                                                    out / std::to_string(++runs), "d", 1);
        // The engine's own count is handed out beside the map, because the map cannot show two
        // pictures written from one entry.
        if (count) *count = job.ImageCount;
        std::map<std::string, std::string> places;
        // Keyed by the entry name inside the package, not by the path written. If two pictures
        // came from the same entry, the later one would replace the earlier without a trace.
        for (const WrittenPicture& picture : job.Pictures) places[picture.Source.Entry] = Describe(picture.Provenance);
        return places;
    }
    // The path depends on the name alone, so a loop that passes the same name again writes to the
    // same file, as the damaged workbooks do. The extension is the caller's choice, and the tests
    // give the one that fits the family of the package.
    std::string Zip(const std::string& name, const std::vector<ZipEntry>& entries) {
        const std::string path = dir / name;
        test::WriteZip(path, entries);
        return path;
    }

    // Input documents go to dir, results to numbered folders in out, and work is the folder handed
    // to the engine's options. The engine's initializer reads work, and members are built in the
    // order they are declared, so work has to stay above engine.
    test::TempDir dir;
    test::TempDir out;
    test::TempDir work;
    int runs = 0;
    ExtractionEngine engine{test::TestOptions(work.str(), "")};
};

using Table = std::map<std::string, std::string>;

TEST_F(PackageProvenanceTest, RealDocumentsOfEveryFamily) {
    // Places differ by family: slide numbers for presentations, sheet names for spreadsheets, page
    // numbers for XPS, part names for Word, and position with chapter path for EPUB. A picture
    // shown twice is one row with both places, as in "slides 2,5". The entry names are those
    // stored in the fixtures, so replacing a fixture means updating its rows.
    const std::vector<std::pair<std::string, Table>> cases = {
        {"provenance/slides.pptx",
         {{"ppt/media/image1.png", "slides 2,5 used"},
          {"ppt/media/image2.png", "slides 5 used"},
          {"ppt/media/unused.png", "unused"}}},
        {"provenance/slides.odp",
         {{"Pictures/100000000000000400000004A637A6154BAE1C10.png", "slides 2,5 used"},
          {"Pictures/1000000000000004000000040942C8BB5EF6272D.png", "slides 5 used"}}},
        {"provenance/parts.docx",
         {{"word/media/image1.png", "parts body used"}, {"word/media/image2.png", "parts body,header used"}}},
        {"provenance/sheets.xlsx",
         {{"xl/media/image1.png", "sheets Costs,Photos used"}, {"xl/media/image2.png", "sheets Photos used"}}},
        {"provenance/sheets.ods",
         {{"Pictures/100000000000000400000004F015E8A99B67D48C.png", "sheets Costs,Photos used"},
          {"Pictures/1000000000000004000000044700C621CEC0FD9F.png", "sheets Photos used"}}},
        {"provenance/chapters.epub",
         {{"OEBPS/images/image0001.png", "spine 1:OEBPS/sections/section0001.xhtml used"},
          {"OEBPS/images/image0002.png", "spine 3:OEBPS/sections/section0003.xhtml used"}}},
        {"provenance/testEPUB.epub", {{"OPS/CoverDesign.jpg", "spine 1:OPS/CoverPage.html used"}}},
        {"provenance/testXPS_various.xps",
         {{"Resources/Images/image_0.png", "pages 1 used"},
          {"Resources/Images/image_1.jpg", "pages 1 used"}}},
    };
    for (const auto& [document, expected] : cases) EXPECT_EQ(Places(kData + document), expected) << document;
}

TEST_F(PackageProvenanceTest, OfficeOpenXmlFollowsRelationshipsNotMarkup) {
    // Ends in a slash so that a short type such as "image" or "slideLayout" can be appended. The
    // presentation's r namespace is the same address without that slash, which is why the last
    // character is cut off there.
    const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    auto relationships = [&](const std::vector<std::array<std::string, 3>>& list) {
        std::string xml = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        for (const auto& [id, type, target] : list)
            xml += "<Relationship Id=\"" + id + "\" Type=\"" + rels + type + "\" Target=\"" + target + "\"" +
                   (target.rfind("http", 0) == 0 ? " TargetMode=\"External\"" : "") + "/>";
        return xml + "</Relationships>";
    };
    // The thumbnail hangs on the package itself and not on the presentation. The expected table
    // has no row for it although its bytes are in the package, so the test also holds that it is
    // not written as a picture.
    const std::string root = relationships({{"r1", "officeDocument", "ppt/presentation.xml"},
                                             {"r2", "metadata/thumbnail", "docProps/thumbnail.jpeg"}});
    // Slides listed out of part-name order; the layout's picture is on no slide
    // of its own; a chart on slide 2 carries a picture of its own; slide 1
    // links slide 2, which must not lend it slide 2's pictures.
    const std::string presentation =
        "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
        "xmlns:r=\"" + rels.substr(0, rels.size() - 1) + "\"><p:sldIdLst><p:sldId id=\"256\" r:id=\"s9\"/>"
        "<p:sldId id=\"257\" r:id=\"s1\"/></p:sldIdLst></p:presentation>";
    // The slides' own markup is an empty element, so a place can come only from relationships. The
    // slide list names s9 first, which makes slide9.xml slide 1 and slide1.xml slide 2. Targets
    // come in several forms: relative, from the package root ("/ppt/slides/slide9.xml"), and with
    // an escape, where "photo%20one.png" has to find the entry "photo one.png".
    std::vector<ZipEntry> entries = {
        {"_rels/.rels", root},
        {"ppt/presentation.xml", presentation},
        {"ppt/_rels/presentation.xml.rels",
         relationships({{"s1", "slide", "slides/slide1.xml"}, {"s9", "slide", "/ppt/slides/slide9.xml"}})},
        {"ppt/slides/slide1.xml", "<sld/>"},
        {"ppt/slides/slide9.xml", "<sld/>"},
        {"ppt/slides/_rels/slide9.xml.rels",
         relationships({{"a", "image", "../media/photo%20one.png"}, {"b", "slideLayout", "../slideLayouts/l1.xml"},
                        {"c", "slide", "slide1.xml"}, {"d", "hyperlink", "http://example.org/x.png"}})},
        {"ppt/slides/_rels/slide1.xml.rels",
         relationships({{"a", "chart", "../charts/chart1.xml"}, {"b", "slideLayout", "../slideLayouts/l1.xml"}})},
        {"ppt/charts/_rels/chart1.xml.rels", relationships({{"a", "image", "../media/fill.jpeg"}})},
        {"ppt/slideLayouts/_rels/l1.xml.rels", relationships({{"a", "image", "../media/logo.png"}})},
        {"ppt/media/photo one.png", test::PictureBytes("1")},
        {"ppt/media/fill.jpeg", test::PictureBytes("2")},
        {"ppt/media/logo.png", test::PictureBytes("3")},
        {"docProps/thumbnail.jpeg", test::PictureBytes("4")},
    };
    // The photo belongs to slide9.xml, so slide 1; the fill is reached from slide1.xml through its
    // chart, so slide 2. The logo is reached from both slides, but through the layout, so it
    // counts as used and carries no slide number. Were the link from slide9.xml to slide1.xml
    // followed, the fill would read "slides 1,2".
    EXPECT_EQ(Places(Zip("deck.pptx", entries)), (Table{{"ppt/media/photo one.png", "slides 1 used"},
                                                         {"ppt/media/fill.jpeg", "slides 2 used"},
                                                         {"ppt/media/logo.png", "used"}}));

    // Word parts: a relationship of a part counts whether or not its markup
    // still names it; the glossary shows nothing.
    const std::vector<ZipEntry> word = {
        {"_rels/.rels", relationships({{"r1", "officeDocument", "word/document.xml"}})},
        {"word/document.xml", "<w:document xmlns:w=\"w\"/>"},
        {"word/_rels/document.xml.rels",
         relationships({{"a", "image", "media/body.png"},     {"b", "footer", "footer2.xml"},
                        {"c", "footnotes", "footnotes.xml"},  {"d", "comments", "comments.xml"},
                        {"e", "endnotes", "endnotes.xml"},    {"f", "glossaryDocument", "glossary/document.xml"},
                        {"g", "numbering", "numbering.xml"}})},
        {"word/_rels/footer2.xml.rels", relationships({{"a", "image", "media/foot.gif"}})},
        {"word/_rels/footnotes.xml.rels", relationships({{"a", "image", "media/notes.png"}})},
        {"word/_rels/endnotes.xml.rels", relationships({{"a", "image", "media/notes.png"}})},
        {"word/_rels/comments.xml.rels", relationships({{"a", "image", "media/comment.png"}})},
        {"word/_rels/numbering.xml.rels", relationships({{"a", "image", "media/bullet.png"}})},
        {"word/glossary/_rels/document.xml.rels", relationships({{"a", "image", "../media/block.png"}})},
        {"word/media/body.png", "1"},    {"word/media/foot.gif", "2"},   {"word/media/notes.png", "3"},
        {"word/media/comment.png", "4"}, {"word/media/bullet.png", "5"}, {"word/media/block.png", "6"},
        {"word/media/left.png", "7"},
    };
    // Two parts naming one picture give one row with both names, as for notes.png. The numbering
    // part has no name of its own in the result, so its bullet counts as body. The glossary's
    // picture is used but has no place, and left.png, which no relationship names, is the one
    // unused picture.
    EXPECT_EQ(Places(Zip("letter.docx", word)), (Table{{"word/media/body.png", "parts body used"},
                                                        {"word/media/foot.gif", "parts footer used"},
                                                        {"word/media/notes.png", "parts footnotes,endnotes used"},
                                                        {"word/media/comment.png", "parts comments used"},
                                                        {"word/media/bullet.png", "parts body used"},
                                                        {"word/media/block.png", "used"},
                                                        {"word/media/left.png", "unused"}}));
}

TEST_F(PackageProvenanceTest, XpsPagesAcrossDocumentsWithDictionariesAndConvertedBitmaps) {
    const std::string ns = "xmlns=\"http://schemas.microsoft.com/xps/2005/06\"";
    // The only relationship part here is the package's own, so the pages' pictures have to be
    // found in their markup. Page numbers run on across documents: document A has pages 1 and 2,
    // so the single page of B is 3. Both ways of naming the shared dictionary, "/Res/shared.dict"
    // and "../../Res/shared.dict" from Docs/B/, lead to the same part.
    const std::vector<ZipEntry> entries = {
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"r\" Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\" "
         "Target=\"/Seq.fdseq\"/></Relationships>"},
        {"Seq.fdseq", "<FixedDocumentSequence " + ns + "><DocumentReference Source=\"Docs/A/Doc.fdoc\"/>"
                      "<DocumentReference Source=\"/Docs/B/Doc.fdoc\"/></FixedDocumentSequence>"},
        {"Docs/A/Doc.fdoc", "<FixedDocument " + ns + "><PageContent Source=\"Pages/1.fpage\"/>"
                            "<PageContent Source=\"Pages/2.fpage\"/></FixedDocument>"},
        {"Docs/B/Doc.fdoc", "<FixedDocument " + ns + "><PageContent Source=\"P.fpage\"/></FixedDocument>"},
        {"Docs/A/Pages/1.fpage", "<FixedPage " + ns + "><Path><Path.Fill><ImageBrush "
                                 "ImageSource=\"../../../Res/a.png\"/></Path.Fill></Path></FixedPage>"},
        {"Docs/A/Pages/2.fpage",
         "<FixedPage " + ns + "><FixedPage.Resources><ResourceDictionary Source=\"/Res/shared.dict\"/>"
         "</FixedPage.Resources><Path><Path.Fill><ImageBrush ImageSource=\"{ColorConvertedBitmap "
         "/Res/b.tif /Res/p.icc}\"/></Path.Fill></Path></FixedPage>"},
        {"Docs/B/P.fpage", "<FixedPage " + ns + "><FixedPage.Resources><ResourceDictionary "
                           "Source=\"../../Res/shared.dict\"/></FixedPage.Resources></FixedPage>"},
        {"Res/shared.dict", "<ResourceDictionary " + ns + "><ImageBrush ImageSource=\"c.jpg\"/></ResourceDictionary>"},
        {"Res/a.png", "1"}, {"Res/b.tif", "2"}, {"Res/c.jpg", "3"}, {"Res/spare.png", "4"},
    };
    // c.jpg is named only inside the dictionary, and its name resolves against the dictionary's
    // folder Res/, not against that of the page using it; pages 2 and 3 both take it from there.
    // For b.tif the picture is the first of the two names after ColorConvertedBitmap, the second
    // being a colour profile.
    EXPECT_EQ(Places(Zip("print.xps", entries)), (Table{{"Res/a.png", "pages 1 used"},
                                                         {"Res/b.tif", "pages 2 used"},
                                                         {"Res/c.jpg", "pages 2,3 used"},
                                                         {"Res/spare.png", "unused"}}));
}

// Parts in each encoding an XML part may come in, read twice so that the
// second reading gets readers that already read other parts.
TEST_F(PackageProvenanceTest, PartsInEveryEncodingReadAlikeByFreshAndReusedReaders) {
    // Right for ASCII only, where the high byte is zero: "A" becomes 41 00 when little and 00 41
    // when big. The braces build a string of two characters, one of them a NUL, which a plain C
    // string would cut off. With mark false nothing in the bytes names their order, and a reader
    // has to infer it from the first characters.
    auto utf16 = [](const std::string& ascii, bool little, bool mark) {
        std::string out = mark ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
        for (char c : ascii) out += little ? std::string{c, '\0'} : std::string{'\0', c};
        return out;
    };
    const std::string ns = "xmlns=\"http://schemas.microsoft.com/xps/2005/06\"";
    const std::string declared16 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
    // The parts cover UTF-8 with a mark, UTF-16 in both byte orders with a mark and no
    // declaration, UTF-16 in both orders with a declaration and no mark, and ISO-8859-1. They form
    // one chain from relationships through sequence and documents to pages, so a part that cannot
    // be read loses the places of all pages below it.
    const std::vector<ZipEntry> entries = {
        {"_rels/.rels",
         "\xEF\xBB\xBF<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"r\" Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\" "
         "Target=\"/Seq.fdseq\"/></Relationships>"},
        {"Seq.fdseq", utf16("<FixedDocumentSequence " + ns + "><DocumentReference Source=\"A.fdoc\"/>"
                            "<DocumentReference Source=\"B.fdoc\"/></FixedDocumentSequence>", false, true)},
        {"A.fdoc", utf16("<FixedDocument " + ns + "><PageContent Source=\"1.fpage\"/>"
                         "<PageContent Source=\"2.fpage\"/></FixedDocument>", true, true)},
        {"B.fdoc", utf16(declared16 + "<FixedDocument " + ns + "><PageContent Source=\"3.fpage\"/></FixedDocument>",
                         true, false)},
        {"1.fpage", utf16(declared16 + "<FixedPage " + ns + "><ImageBrush ImageSource=\"a.png\"/></FixedPage>",
                          false, false)},
        {"2.fpage", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><FixedPage " + ns +
                        "><ImageBrush ImageSource=\"\xE9t\xE9.png\"/></FixedPage>"},
        {"3.fpage", "\xEF\xBB\xBF<FixedPage " + ns + "><ImageBrush ImageSource=\"c.jpg\"/></FixedPage>"},
        {"a.png", "1"}, {"\xC3\xA9t\xC3\xA9.png", "2"}, {"c.jpg", "3"},
    };
    const std::string package = Zip("encodings.xps", entries);
    // The page in ISO-8859-1 spells é as the single byte E9, while the entry name holds it in
    // UTF-8 as C3 A9. The two match only if the reference is converted to UTF-8 before it is
    // looked up.
    const Table expected{{"a.png", "pages 1 used"}, {"\xC3\xA9t\xC3\xA9.png", "pages 2 used"}, {"c.jpg", "pages 3 used"}};
    EXPECT_EQ(Places(package), expected);
    // Same file and same engine as the line above; what differs is the output folder and that the
    // engine has already read a whole package. State left over from a part in another encoding
    // would show up here and not in the first reading.
    EXPECT_EQ(Places(package), expected);
}

TEST_F(PackageProvenanceTest, EpubChaptersResolveAgainstTheirFolders) {
    // The spine lists c2 before c1, so two.svg is at position 1 and one.xhtml at 2, against the
    // order of the manifest. Paths in the package file resolve against book/pkg/, those in a
    // chapter against book/text/. "../../../escape.png" climbs one level above the root from
    // there, and it is ignored like the web address, without harm to the chapter's other picture.
    const std::vector<ZipEntry> entries = {
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml",
         "<container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
         "<rootfile full-path=\"book/pkg/book.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>"},
        {"book/pkg/book.opf",
         "<package xmlns=\"http://www.idpf.org/2007/opf\"><manifest>"
         "<item id=\"c1\" href=\"../text/one.xhtml\" media-type=\"application/xhtml+xml\"/>"
         "<item id=\"c2\" href=\"../text/two.svg\" media-type=\"image/svg+xml\"/>"
         "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
         "<item id=\"cover\" href=\"../img/cover.jpg\" media-type=\"image/jpeg\" properties=\"cover-image\"/>"
         "</manifest><spine><itemref idref=\"c2\"/><itemref idref=\"c1\"/></spine></package>"},
        {"book/text/one.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>"
                                "<img src=\"../img/a%20b.png#x\"/><img src=\"http://example.org/a.png\"/>"
                                "<img src=\"../../../escape.png\"/></body></html>"},
        {"book/text/two.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
                              "<image xlink:href=\"../img/a b.png\"/><image href=\"../img/c.gif\"/></svg>"},
        {"book/pkg/nav.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><img src=\"../img/nav.png\"/></html>"},
        {"book/img/a b.png", "1"}, {"book/img/c.gif", "2"}, {"book/img/cover.jpg", "3"},
        {"book/img/nav.png", "4"}, {"book/img/spare.png", "5"},
    };
    // "a%20b.png#x" in one chapter and "a b.png" in the other are one entry, hence one row with
    // two places in spine order. The cover and the picture of nav.xhtml, which is not in the
    // spine, are used without a place. two.svg is both a chapter and a picture, so it is shown at
    // its own position.
    EXPECT_EQ(Places(Zip("novel.epub", entries)),
              (Table{{"book/img/a b.png", "spine 1:book/text/two.svg,2:book/text/one.xhtml used"},
                     {"book/img/c.gif", "spine 1:book/text/two.svg used"},
                     {"book/img/cover.jpg", "used"},
                     {"book/img/nav.png", "used"},
                     {"book/img/spare.png", "unused"},
                     {"book/text/two.svg", "spine 1:book/text/two.svg used"}}));
}

// A damaged or hostile part leaves its places unknown, never "unused", and
// costs the document nothing.
TEST_F(PackageProvenanceTest, DamagedPartsLeaveProvenanceUnknown) {
    const std::string relsNs = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
    const std::string typeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // The type doubles as the Id, which is how r:id="worksheet" in the workbooks finds its
    // relationship. A change to the Id here would cut the sheets off from their parts.
    auto rel = [&](const std::string& type, const std::string& target) {
        return "<Relationship Id=\"" + type + "\" Type=\"" + typeBase + type + "\" Target=\"" + target + "\"/>";
    };
    const std::string root = "<Relationships " + relsNs + ">" + rel("officeDocument", "xl/workbook.xml") + "</Relationships>";
    const std::string workbook =
        "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"A\" r:id=\"worksheet\"/></sheets></workbook>";
    // Entities b to h each name the one before 16 times, so &h; stands for 16^7, or 268,435,456,
    // copies of a. Apart from the sheet's name this is the same workbook as above, so a different
    // result comes from the entities alone.
    const std::string bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
        "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
        "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"&h;\" r:id=\"worksheet\"/></sheets></workbook>";
    // The target resolves against xl/worksheets/, the folder of the sheet and not of this _rels
    // part, and so gives xl/media/a.png.
    const std::string sheetRels = "<Relationships " + relsNs + ">" + rel("image", "../media/a.png") + "</Relationships>";
    const std::string workbookRels =
        "<Relationships " + relsNs + ">" + rel("worksheet", "worksheets/s.xml") + "</Relationships>";
    // Were the external entity read, c.png would count as referenced.
    test::WriteFile(dir / "inject.xml", rel("image", "../media/c.png"));
    // The entity points to a file that really exists, so c.png stays unused because the entity is
    // not followed, not because the file could not be found. a.png stands before the entity in the
    // same part and must still be found.
    const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://" +
                                 (dir / "inject.xml") + "\">]><Relationships " + relsNs + ">" +
                                 rel("image", "../media/a.png") + "&x;</Relationships>";
    // A sheet's name comes from the workbook, and the link from sheet to picture from the
    // relationships. So with the workbook missing or refused, a.png falls from "sheets A used" to
    // "used". An unreadable relationship part instead puts in doubt the pictures nothing else
    // names, which is the empty string expected for b.png.
    const std::vector<std::tuple<std::string, std::vector<ZipEntry>, Table>> cases = {
        // Sheet A's picture is known; b.png may be what the broken part
        // names, so it is not called unused.
        {"broken drawing relationships",
         {{"_rels/.rels", root}, {"xl/workbook.xml", workbook}, {"xl/_rels/workbook.xml.rels", workbookRels},
          {"xl/worksheets/_rels/s.xml.rels", sheetRels},
          {"xl/drawings/_rels/d.xml.rels", "<Relationships " + relsNs + "><Relationship Id="},
          {"xl/media/a.png", "1"}, {"xl/media/b.png", "2"}},
         {{"xl/media/a.png", "sheets A used"}, {"xl/media/b.png", ""}}},
        // The workbook is refused: no sheet is known, while what the
        // relationships tell of use stands.
        {"entity bomb in the workbook",
         {{"_rels/.rels", root}, {"xl/workbook.xml", bomb}, {"xl/_rels/workbook.xml.rels", workbookRels},
          {"xl/worksheets/_rels/s.xml.rels", sheetRels}, {"xl/media/a.png", "1"}, {"xl/media/b.png", "2"}},
         {{"xl/media/a.png", "used"}, {"xl/media/b.png", "unused"}}},
        {"external entity in a relationship part",
         {{"_rels/.rels", root}, {"xl/workbook.xml", workbook}, {"xl/_rels/workbook.xml.rels", workbookRels},
          {"xl/worksheets/_rels/s.xml.rels", external}, {"xl/media/a.png", "1"}, {"xl/media/c.png", "2"}},
         {{"xl/media/a.png", "sheets A used"}, {"xl/media/c.png", "unused"}}},
        {"missing main part",
         {{"_rels/.rels", root}, {"xl/_rels/workbook.xml.rels", workbookRels},
          {"xl/worksheets/_rels/s.xml.rels", sheetRels}, {"xl/media/a.png", "1"}},
         {{"xl/media/a.png", "used"}}},
    };
    for (const auto& [what, entries, expected] : cases) {
        std::int64_t count = 0;
        EXPECT_EQ(Places(Zip("book.xlsx", entries), &count), expected) << what;
        // Checked beside the map so that the number of pictures written is held too: damage in a
        // part that tells of places must neither drop a picture nor write one twice.
        EXPECT_EQ(count, static_cast<std::int64_t>(expected.size())) << what;
    }
}

// The converters read where a legacy presentation or Word document shows
// each picture and say so in their package: slides of the .ppt (the
// master's picture is used, on no slide), parts of the .doc.
TEST_F(PackageProvenanceTest, LegacyDocumentsThroughTheConverters) {
    // Made with the application's folder, unlike the fixture's engine, and passed to Places for
    // the conversions. It uses the fixture's work folder as well.
    ExtractionEngine converting{test::TestOptions(work.str(), GLIMMERDOC_APP_DIR)};
    // The entries are those of the package the converter writes, not names from the legacy file,
    // so a change in how a converter numbers its pictures changes these rows.
    const std::vector<std::pair<std::string, Table>> cases = {
        {"provenance/legacy-slides.ppt",
         {{"ppt/media/image1.png", "used"},
          {"ppt/media/image2.png", "slides 2,3 used"},
          {"ppt/media/image3.png", "slides 3 used"}}},
        {"provenance/legacy-parts.doc",
         {{"word/media/image1.png", "parts body used"},
          {"word/media/image2.png", "parts footer used"},
          {"word/media/image3.png", "parts header used"}}},
    };
    for (const auto& [document, expected] : cases) {
        const std::string copy = dir / std::filesystem::path(document).filename();
        // copy_file throws if the target exists, so the fixtures in this list need different file
        // names. The engine then works on a copy in the test's own folder.
        std::filesystem::copy_file(kData + document, copy);
        EXPECT_EQ(Places(copy, nullptr, &converting), expected) << document;
    }
}

// A package a converter wrote that does not say that its parts tell where
// (one slide per picture, as ppt2x writes when it cannot read the slides;
// xls2x's one sheet) tells nothing of where. The fake converter hands over a
// real presentation with slides, which a document of its own would have
// provenance for.
class CopyingConverter : public ConsoleRunner {
public:
    // Takes the last argument as the path where the package is expected and ignores the rest, so
    // it depends on the engine passing the output path last. Status 0 reports the conversion as
    // done. A target that already exists makes copy_file throw, so one run of the engine can
    // convert to a given path only once.
    ConsoleResult Run(const std::string&, const std::vector<std::string>& arguments, const std::string&) const override {
        std::filesystem::copy_file(kData + "provenance/slides.pptx", arguments.back());
        ConsoleResult result;
        result.status = 0;
        return result;
    }
};

TEST_F(PackageProvenanceTest, ConvertedLegacyPresentationClaimsNoSlides) {
    ExtractionEngine converting{test::TestOptions(work.str(), "", std::make_shared<CopyingConverter>())};
    // The content does not matter, because the fake converter never opens its input; the name
    // ending in .ppt is what the test relies on.
    test::WriteFile(dir / "old.ppt", "a legacy presentation");
    const ExtractionJob job = test::RunDocument(converting, dir / "old.ppt", out / "ppt", "d", 1);
    // Three is the number of pictures in slides.pptx. It is asserted first because with no
    // pictures at all the loop below would pass without checking anything.
    ASSERT_EQ(job.ImageCount, 3) << job.ResultMessage;
    // The same package read as a document of its own gives "slides 2,5 used", "slides 5 used" and
    // "unused". Here even the last must be empty: a package that does not vouch for its parts
    // cannot show that a picture is unused either.
    for (const WrittenPicture& picture : job.Pictures) EXPECT_EQ(Describe(picture.Provenance), "") << picture.Path;
}

// Where a package came from is what the engine did, not its file name: a
// user's own document named as our converters name their packages is read
// as any other.
TEST_F(PackageProvenanceTest, ADocumentNamedLikeAConvertersPackageKeepsItsPlaces) {
    const Table parts = {{"word/media/image1.png", "parts body used"}, {"word/media/image2.png", "parts body,header used"}};
    const Table slides = {{"ppt/media/image1.png", "slides 2,5 used"},
                          {"ppt/media/image2.png", "slides 5 used"},
                          {"ppt/media/unused.png", "unused"}};
    // report.docx is the plain name to compare with: the same fixture has to give the same table
    // under it and under the converters' names. The plain name for the slides is covered by the
    // test of real documents.
    const std::vector<std::tuple<std::string, std::string, Table>> cases = {
        {"provenance/parts.docx", "report.docx", parts},
        {"provenance/parts.docx", "glimmerdoc_tmp.docx", parts},
        {"provenance/parts.docx", "embedded-1-converted.docx", parts},
        {"provenance/slides.pptx", "glimmerdoc_tmp.pptx", slides},
    };
    for (const auto& [fixture, name, expected] : cases) {
        const std::string copy = dir / name;
        // The names in the list have to differ, since copy_file throws on a target that exists.
        std::filesystem::copy_file(kData + fixture, copy);
        EXPECT_EQ(Places(copy), expected) << name;
    }
}

TEST(PackageReferenceTest, ResolvesAgainstTheFolderOfItsPart) {
    // The folder ends in a slash, or is empty for the package root. A leading slash ignores the
    // folder, query and fragment are cut off, escapes are decoded, and "." and empty segments
    // vanish. No value means the reference names no part: "../../a.png" climbs above the root from
    // OPS/, and "#note" has no path. A colon before the first slash marks a scheme, so "a:b/c.png"
    // is refused while "img/a:b.png" is a path. A malformed escape such as "%zz" is kept as
    // written.
    const std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> cases = {
        {"ppt/slides/", "../media/image1.png", "ppt/media/image1.png"},
        {"ppt/slides/", "/ppt/media/a.png", "ppt/media/a.png"},
        {"", "./Pictures/a.png", "Pictures/a.png"},
        {"OPS/", "img/a%20b.png?x=1#top", "OPS/img/a b.png"},
        {"OPS/", "img//./a.png", "OPS/img/a.png"},
        {"OPS/", "../../a.png", std::nullopt},
        {"OPS/", "http://example.org/a.png", std::nullopt},
        {"OPS/", "mailto:a@b", std::nullopt},
        {"OPS/", "#note", std::nullopt},
        {"OPS/", "a:b/c.png", std::nullopt},
        {"OPS/", "img/a:b.png", "OPS/img/a:b.png"},
        {"OPS/", "%zz%4", "OPS/%zz%4"},
    };
    for (const auto& [folder, reference, expected] : cases)
        EXPECT_EQ(ResolvePartReference(folder, reference), expected) << folder << " + " << reference;
}

}  // namespace
