/*
 * Writes the collected pictures as a Word, PowerPoint or Excel package in the Office Open XML
 * format, which is a zip of XML parts and media files. PackageLayout decides which XML parts exist
 * and makes their text in pieces, and PackageStream puts entries into the zip through libarchive.
 * writePackage joins the two: XML parts first, then picture data, then embedded objects, all into
 * a temporary file that is committed last. packageXmlParts gives the layout's parts as text in
 * memory. Entry names, relationship ids and targets are made in separate places and must agree for
 * a picture to be found.
 */
#include "PackageWriter.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <system_error>

#include "AtomicFile.h"
#include "ConversionError.h"

namespace b2x {

namespace {

const char* const kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char* const kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
// Relationships name their type by the last part only, such as image or slide; relationship() puts
// this base before it.
const char* const kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const char* const kNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char* const kNsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kNsP = "http://schemas.openxmlformats.org/presentationml/2006/main";
const char* const kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const kNsWp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
const char* const kNsPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
const char* const kNsX = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kNsXdr = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
// Put before the types given to contentTypeOverride. The type of the rels suffix does not begin
// this way and is therefore written out whole.
const char* const kCtBase = "application/vnd.openxmlformats-officedocument.";

// One line of a .rels part, which connects an id used in an XML part with another part of the
// package.
struct Relationship {
    std::string id;
    std::string type;  // the last part of the relationship type URI
    // Relative to the folder of the part that owns the relationship: media/image1.png from
    // word/document.xml, but ../media/image1.png from a slide.
    std::string target;
};

// The strings go in without escaping, so none of them may hold characters that are special in XML
// attributes.
std::string relationship(const Relationship& r) {
    return "<Relationship Id=\"" + r.id + "\" Type=\"" + kRelBase + r.type + "\" Target=\"" +
           r.target + "\"/>";
}

// Kept apart from relationships() so that a part listing many pictures can hand out its head, its
// items and its closing tag as separate pieces.
std::string relationshipsHead() {
    return std::string(kXmlHead) + "<Relationships xmlns=\"" + kRelsNs + "\">";
}

std::string relationships(const std::vector<Relationship>& rels) {
    std::string x = relationshipsHead();
    for (const Relationship& r : rels) x += relationship(r);
    return x + "</Relationships>";
}

// Leaves the Types element open: the caller adds its overrides and the closing tag. The suffixes
// in defaults must be distinct and must not be rels or xml, as a package may declare a suffix only
// once.
std::string contentTypesHead(const std::vector<std::pair<std::string, std::string>>& defaults) {
    std::string x = kXmlHead;
    x += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    for (const auto& [extension, type] : defaults)
        x += "<Default Extension=\"" + extension + "\" ContentType=\"" + type + "\"/>";
    return x;
}

// The part name is absolute and begins with a slash, unlike the names of zip entries. Parts
// without an override get their type from their suffix.
std::string contentTypeOverride(const std::string& part, const std::string& type) {
    return "<Override PartName=\"" + part + "\" ContentType=\"" + kCtBase + type + "\"/>";
}

// Gives attributes only, so that the differently named extent elements of the three formats can
// share them.
std::string ext(const Extent& e) {
    return "cx=\"" + std::to_string(e.cx) + "\" cy=\"" + std::to_string(e.cy) + "\"";
}

// The three formats describe a picture with the same elements under different prefixes: p, pic and
// xdr. The caller writes the enclosing element and declares the prefix, a and r on the part's
// root. The rid must be one that the relationships of the same part define.
std::string picture(const std::string& prefix, std::size_t id, const PackagePicture& p,
                    const std::string& rid) {
    const std::string n = std::to_string(id);
    // PresentationML alone requires an nvPr element here; the other two formats do not know it.
    return "<" + prefix + ":nvPicPr><" + prefix + ":cNvPr id=\"" + n + "\" name=\"" + p.fileName +
           "\"/><" + prefix + ":cNvPicPr/>" + (prefix == "p" ? "<p:nvPr/>" : "") + "</" + prefix +
           ":nvPicPr><" + prefix + ":blipFill><a:blip r:embed=\"" + rid +
           "\"/><a:stretch><a:fillRect/></a:stretch></" + prefix + ":blipFill><" + prefix +
           ":spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext " + ext(p.extent) +
           "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></" + prefix + ":spPr>";
}

// The group properties that a shape tree must begin with. They use shape id 1, so pictures on a
// slide are numbered from 2.
const char* const kEmptyTree =
    "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>";

// Leaves the root element open for the caller to close. Additional attributes must begin with a
// space, since they are put directly behind the last namespace.
std::string presentationRoot(const std::string& element, const std::string& attributes = "") {
    return std::string(kXmlHead) + "<p:" + element + " xmlns:a=\"" + kNsA + "\" xmlns:r=\"" + kNsR +
           "\" xmlns:p=\"" + kNsP + "\"" + attributes + ">";
}

std::string theme() {
    std::string colours;
    // The format requires all twelve colours, in this order.
    const std::pair<const char*, const char*> scheme[] = {
        {"dk1", "000000"},     {"lt1", "FFFFFF"},     {"dk2", "1F497D"},
        {"lt2", "EEECE1"},     {"accent1", "4F81BD"}, {"accent2", "C0504D"},
        {"accent3", "9BBB59"}, {"accent4", "8064A2"}, {"accent5", "4BACC6"},
        {"accent6", "F79646"}, {"hlink", "0000FF"},   {"folHlink", "800080"}};
    for (const auto& [name, rgb] : scheme)
        colours += std::string("<a:") + name + "><a:srgbClr val=\"" + rgb + "\"/></a:" + name + ">";
    // phClr stands for the colour of whatever shape uses the style, so one fill serves each entry
    // of the lists below.
    const std::string fill = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
    const std::string line = "<a:ln w=\"9525\">" + fill + "</a:ln>";
    const std::string effect = "<a:effectStyle><a:effectLst/></a:effectStyle>";
    const std::string font =
        "<a:latin typeface=\"Liberation Sans\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>";
    // The fill, line, effect and background lists each repeat their one style, because the format
    // requires at least three entries in each.
    return std::string(kXmlHead) + "<a:theme xmlns:a=\"" + kNsA +
           "\" name=\"Glimmerdoc\"><a:themeElements>" + "<a:clrScheme name=\"Glimmerdoc\">" +
           colours + "</a:clrScheme>" + "<a:fontScheme name=\"Glimmerdoc\"><a:majorFont>" + font +
           "</a:majorFont><a:minorFont>" + font +
           "</a:minorFont></a:fontScheme><a:fmtScheme name=\"Glimmerdoc\"><a:fillStyleLst>" + fill +
           fill + fill + "</a:fillStyleLst><a:lnStyleLst>" + line + line + line +
           "</a:lnStyleLst><a:effectStyleLst>" + effect + effect + effect +
           "</a:effectStyleLst><a:bgFillStyleLst>" + fill + fill + fill +
           "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";
}

// The XML parts of a package, each made when it is written and handed out a
// piece at a time (a part that lists every picture gets one piece per
// picture), so that a package of many pictures never holds its text whole:
// what is kept is the number of pictures and how to describe picture i.
class PackageLayout {
  public:
    using PictureAt = std::function<PackagePicture(std::size_t)>;

    // defaults: the picture suffixes with their content types, each once.
    // places: where the document shows the pictures, or null (a slide or
    // paragraph per picture).
    PackageLayout(PackageKind kind, std::size_t pictures, PictureAt pictureAt,
                  std::vector<std::pair<std::string, std::string>> defaults,
                  const PicturePlaces* places = nullptr)
        : kind_(kind),
          pictures_(pictures),
          pictureAt_(std::move(pictureAt)),
          defaults_(std::move(defaults)),
          places_(kind == PackageKind::Workbook ? nullptr : places) {
        // The story parts keep pointers to the lists inside places, so places must outlive this
        // layout. Workbooks never get here, as their places were dropped above.
        if (places_ && kind_ != PackageKind::Presentation) wordParts_ = wordStoryParts(*places_);
    }

    std::size_t partCount() const {
        if (kind_ == PackageKind::Workbook) return kWorkbookParts;
        // The custom properties part comes last, so its index equals ownParts().
        return ownParts() + (places_ ? 1 : 0);
    }

    std::string partName(std::size_t part) const {
        // Must be tested before the arithmetic below, which would take this index for one more
        // story or slide.
        if (places_ && part == ownParts()) return kCustomPropertiesPart;
        if (kind_ == PackageKind::Workbook) {
            // The order is that of the cases in workbookPiece; the index is all that ties a name
            // to its content.
            static const char* const names[kWorkbookParts] = {
                "[Content_Types].xml",           "_rels/.rels",
                "xl/workbook.xml",               "xl/_rels/workbook.xml.rels",
                "xl/worksheets/sheet1.xml",      "xl/worksheets/_rels/sheet1.xml.rels",
                "xl/drawings/drawing1.xml",      "xl/drawings/_rels/drawing1.xml.rels"};
            return names[part];
        }
        if (kind_ != PackageKind::Presentation) {
            // The order is that of the cases in wordPiece.
            static const char* const names[] = {"[Content_Types].xml", "_rels/.rels",
                                                "word/document.xml",
                                                "word/_rels/document.xml.rels"};
            if (part < kFixedWordParts) return names[part];
            // Behind the fixed parts, each story takes two indexes, its text and its
            // relationships: part 6 gives (6 - 4) / 2 = 1, the second story, and its even
            // remainder selects the text.
            const WordStoryPart& story = wordParts_[(part - kFixedWordParts) / 2];
            return (part - kFixedWordParts) % 2 == 0 ? "word/" + story.file
                                                     : "word/" + relationshipsOf(story.file);
        }
        // The order is that of the cases in presentationPiece.
        static const char* const names[kFixedPresentationParts] = {
            "[Content_Types].xml",
            "_rels/.rels",
            "ppt/presentation.xml",
            "ppt/_rels/presentation.xml.rels",
            "ppt/slideMasters/slideMaster1.xml",
            "ppt/slideMasters/_rels/slideMaster1.xml.rels",
            "ppt/slideLayouts/slideLayout1.xml",
            "ppt/slideLayouts/_rels/slideLayout1.xml.rels",
            "ppt/theme/theme1.xml"};
        if (part < kFixedPresentationParts) return names[part];
        // Slides come in pairs as well, with names counted from 1: parts 9 and 10 are slide 1 and
        // its relationships, part 11 is slide 2.
        const std::size_t slide = (part - kFixedPresentationParts) / 2 + 1;
        const std::string n = std::to_string(slide);
        return (part - kFixedPresentationParts) % 2 == 0
                   ? "ppt/slides/slide" + n + ".xml"
                   : "ppt/slides/_rels/slide" + n + ".xml.rels";
    }

    // Piece k of the part into out; false when the part has no more pieces.
    // Piece 0 is the part's head, pieces 1 to n its n listed items, then
    // its tail; a part that lists nothing is one piece.
    bool piece(std::size_t part, std::size_t k, std::string& out) const {
        // A caller that reuses one string for many pieces finds it empty once the part has ended.
        out.clear();
        if (places_ && part == ownParts()) return whole(k, out, customProperties());
        if (kind_ == PackageKind::Presentation) return presentationPiece(part, k, out);
        if (kind_ == PackageKind::Workbook) return workbookPiece(part, k, out);
        return wordPiece(part, k, out);
    }

  private:
    // This count and the two after it must match the length of the name tables and the number of
    // fixed cases in the piece functions; a part added to one needs adding to the others.
    static constexpr std::size_t kFixedPresentationParts = 9;
    static constexpr std::size_t kFixedWordParts = 4;
    static constexpr std::size_t kWorkbookParts = 8;
    static constexpr const char* kCustomPropertiesPart = "docProps/custom.xml";

    // A story of a Word document other than the body, as a part of its own.
    struct WordStoryPart {
        std::string file;  // below word/
        // Serves two ends: the type of the relationship from the main document, and for header and
        // footer also the name of the element in the section that refers to them.
        std::string relationshipType;
        // Without kCtBase, which contentTypeOverride adds.
        std::string contentType;
        std::string head, tail;  // the part's text around its pictures
        // Not owned: points at a list in the PicturePlaces the layout was made with.
        const std::vector<std::size_t>* pictures;
    };

    // A part's relationships lie in a _rels folder beside it: header1.xml gives
    // _rels/header1.xml.rels, and glossary/document.xml gives glossary/_rels/document.xml.rels.
    static std::string relationshipsOf(const std::string& file) {
        const std::size_t slash = file.rfind('/');
        return slash == std::string::npos
                   ? "_rels/" + file + ".rels"
                   : file.substr(0, slash + 1) + "_rels/" + file.substr(slash + 1) + ".rels";
    }

    static std::vector<WordStoryPart> wordStoryParts(const PicturePlaces& places) {
        const std::string ns = std::string(" xmlns:w=\"") + kNsW + "\" xmlns:r=\"" + kNsR +
                               "\" xmlns:wp=\"" + kNsWp + "\" xmlns:a=\"" + kNsA +
                               "\" xmlns:pic=\"" + kNsPic + "\"";
        // Stores the address of list, so it must be given a list that lives in places and not a
        // temporary copy.
        auto part = [&](const char* file, const char* type, const char* contentType,
                        const std::string& root, const std::string& open, const std::string& close,
                        const std::vector<std::size_t>& list) {
            return WordStoryPart{file,
                                 type,
                                 std::string("wordprocessingml.") + contentType,
                                 std::string(kXmlHead) + "<w:" + root + ns + ">" + open,
                                 close + "</w:" + root + ">",
                                 &list};
        };
        const auto& s = places.stories;
        // The return type is spelled out because a plain lambda would return a copy of the list,
        // and the pointer kept in the part would then dangle.
        const auto at = [&](WordStory story) -> const std::vector<std::size_t>& {
            return s[static_cast<std::size_t>(story)];
        };
        // The order of these entries sets the part indexes and the rIdPart numbers, both of which
        // are counted after the empty ones have been removed.
        std::vector<WordStoryPart> parts = {
            part("header1.xml", "header", "header+xml", "hdr", "<w:p>", "</w:p>",
                 at(WordStory::Header)),
            part("footer1.xml", "footer", "footer+xml", "ftr", "<w:p>", "</w:p>",
                 at(WordStory::Footer)),
            part("footnotes.xml", "footnotes", "footnotes+xml", "footnotes",
                 "<w:footnote w:id=\"1\"><w:p>", "</w:p></w:footnote>", at(WordStory::Footnotes)),
            part("endnotes.xml", "endnotes", "endnotes+xml", "endnotes",
                 "<w:endnote w:id=\"1\"><w:p>", "</w:p></w:endnote>", at(WordStory::Endnotes)),
            part("comments.xml", "comments", "comments+xml", "comments",
                 "<w:comment w:id=\"0\" w:author=\"\"><w:p>", "</w:p></w:comment>",
                 at(WordStory::Comments)),
            // A glossary is in no story: what it relates is used, nowhere told.
            part("glossary/document.xml", "glossaryDocument", "document.glossary+xml",
                 "glossaryDocument",
                 "<w:docParts><w:docPart><w:docPartPr><w:name "
                 "w:val=\"Pictures\"/></w:docPartPr><w:docPartBody>"
                 "<w:p>",
                 "</w:p></w:docPartBody></w:docPart></w:docParts>", places.elsewhere),
        };
        // A story without pictures gets no part, and so no content type and no relationship
        // either, as all of these are made from this list.
        std::erase_if(parts, [](const WordStoryPart& p) { return p.pictures->empty(); });
        return parts;
    }

    // The number of parts without the custom properties one; not meant for workbooks, whose count
    // is fixed. Three slides give 9 + 2 * 3 = 15.
    std::size_t ownParts() const {
        return kind_ == PackageKind::Presentation ? kFixedPresentationParts + 2 * slides()
                                                  : kFixedWordParts + 2 * wordParts_.size();
    }

    // The part exists exactly when places are known, so its property marks a package whose
    // pictures were laid out by them rather than one after the other.
    std::string customProperties() const {
        return std::string(kXmlHead) +
               "<Properties "
               "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
               "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
               "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"" +
               kPlacesProperty + "\"><vt:bool>true</vt:bool></property></Properties>";
    }

    std::string customPropertiesType() const {
        // Nothing is declared without places, in step with partCount(), because an override must
        // not name a part that the package lacks.
        return places_ ? contentTypeOverride("/" + std::string(kCustomPropertiesPart),
                                             "custom-properties+xml")
                       : std::string();
    }

    std::vector<Relationship> packageRelationships(const std::string& main) const {
        // The relationships of the package itself, from which a reader finds the main part; the
        // targets are relative to the package root.
        std::vector<Relationship> rels = {{"rId1", "officeDocument", main}};
        if (places_) rels.push_back({"rId2", "custom-properties", kCustomPropertiesPart});
        return rels;
    }

    // A presentation needs at least a master with one layout and a theme; an
    // empty one still gets a slide, so that it opens as a usual document.
    std::size_t slides() const {
        return std::max<std::size_t>(1, places_ ? places_->slides.size() : pictures_);
    }

    // The pictures a slide shows: its own when places are known, else the
    // picture of its number.
    std::vector<std::size_t> slidePictures(std::size_t slide) const {
        // The bounds test matters when there are no slides or pictures at all: slides() still says
        // 1, and that slide is shown empty.
        if (places_)
            return slide < places_->slides.size() ? places_->slides[slide]
                                                  : std::vector<std::size_t>{};
        return slide < pictures_ ? std::vector<std::size_t>{slide} : std::vector<std::size_t>{};
    }

    // The pictures of the body: each once in order, or those placed there.
    std::size_t bodyCount() const {
        return places_ ? places_->stories[static_cast<std::size_t>(WordStory::Body)].size()
                       : pictures_;
    }
    std::size_t bodyPicture(std::size_t k) const {
        // Turns a position in the body into a picture number; k must be below bodyCount(). Without
        // places the two are the same.
        return places_ ? places_->stories[static_cast<std::size_t>(WordStory::Body)][k] : k;
    }

    // A paragraph's run showing picture i inline.
    std::string inlineRun(std::size_t i) const {
        // The ids come from the picture's number and not from its position in the part: picture 4
        // is rId5 wherever it is shown. The relationships of the body and of the stories build
        // their ids the same way, and the two sides have to change together.
        const PackagePicture p = pictureAt_(i);
        const std::string id = std::to_string(i + 1);
        return "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" "
               "distR=\"0\"><wp:extent " +
               ext(p.extent) + "/><wp:docPr id=\"" + id + "\" name=\"Picture " + id +
               "\"/><a:graphic><a:graphicData uri=\"" + kNsPic + "\"><pic:pic>" +
               picture("pic", i + 1, p, "rId" + id) +
               "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
    }

    // Pieces of a listing part: head, items 1..count, tail.
    template <typename Head, typename Item, typename Tail>
    static bool listing(std::size_t k, std::size_t count, std::string& out, Head head, Item item,
                        Tail tail) {
        // With two items, k = 0 gives the head, 1 and 2 give items 0 and 1, 3 gives the tail and 4
        // ends the part. Only the function that is due is called, so no more than one piece is
        // made at a time.
        if (k == 0) {
            out = head();
        } else if (k <= count) {
            out = item(k - 1);
        } else if (k == count + 1) {
            out = tail();
        } else {
            // Ends the loop of the caller, which counts k upwards until it gets false.
            return false;
        }
        return true;
    }

    static bool whole(std::size_t k, std::string& out, const std::string& text) {
        // The text is built before this test is reached, so the call with k = 1 that ends the part
        // builds it once more. Parts that grow with the number of pictures are better made with
        // listing().
        if (k != 0) return false;
        out = text;
        return true;
    }

    bool wordPiece(std::size_t part, std::size_t k, std::string& out) const {
        // A template differs from a document only in the content type of its main part.
        const bool isTemplate = kind_ == PackageKind::WordTemplate;
        switch (part) {
            case 0: {
                std::string types =
                    contentTypesHead(defaults_) +
                    contentTypeOverride("/word/document.xml",
                                        isTemplate ? "wordprocessingml.template.main+xml"
                                                   : "wordprocessingml.document.main+xml");
                // Each story has a type of its own to declare; the relationship parts and the
                // pictures are covered by the suffix defaults.
                for (const WordStoryPart& story : wordParts_)
                    types += contentTypeOverride("/word/" + story.file, story.contentType);
                return whole(k, out, types + customPropertiesType() + "</Types>");
            }
            case 1:
                return whole(k, out, relationships(packageRelationships("word/document.xml")));
            case 2:
                // The body is one paragraph per picture. The k of the item function hides the
                // outer one: it is the item's position counted from 0, not the number of the
                // piece.
                return listing(
                    k, bodyCount(), out,
                    [] {
                        return std::string(kXmlHead) + "<w:document xmlns:w=\"" + kNsW +
                               "\" xmlns:r=\"" + kNsR + "\" xmlns:wp=\"" + kNsWp +
                               "\" xmlns:a=\"" + kNsA + "\" xmlns:pic=\"" + kNsPic + "\"><w:body>";
                    },
                    [&](std::size_t k) { return "<w:p>" + inlineRun(bodyPicture(k)) + "</w:p>"; },
                    [&] {
                        // Headers and footers are those of the one section.
                        std::string section = "<w:sectPr>";
                        // The number n + 1 must match the rIdPart ids in the document's
                        // relationships below: a footer that is second in wordParts_ is rIdPart2
                        // in both. Notes, comments and the glossary are not part of the section
                        // and are reached through their relationships alone.
                        for (std::size_t n = 0; n < wordParts_.size(); ++n) {
                            const std::string& type = wordParts_[n].relationshipType;
                            if (type == "header" || type == "footer")
                                section += "<w:" + type +
                                           "Reference w:type=\"default\" r:id=\"rIdPart" +
                                           std::to_string(n + 1) + "\"/>";
                        }
                        // A body without pictures still gets one empty paragraph. The section
                        // properties must stay the last element of the body.
                        return std::string(bodyCount() == 0 ? "<w:p/>" : "") + section +
                               "</w:sectPr></w:body></w:document>";
                    });
            case 3:
                return listing(
                    k, bodyCount() + wordParts_.size(), out, [] { return relationshipsHead(); },
                    [&](std::size_t k) {
                        // The items are the body's pictures followed by the story parts: with 3
                        // pictures and 2 stories, items 0 to 2 are images, and 3 and 4 are
                        // rIdPart1 and rIdPart2.
                        if (k >= bodyCount()) {
                            const WordStoryPart& story = wordParts_[k - bodyCount()];
                            // The separate prefix keeps these ids apart from the rId numbers of
                            // the pictures, which can take any value up to the picture count.
                            return relationship({"rIdPart" + std::to_string(k - bodyCount() + 1),
                                                 story.relationshipType, story.file});
                        }
                        const std::size_t i = bodyPicture(k);
                        return relationship({"rId" + std::to_string(i + 1), "image",
                                             "media/" + pictureAt_(i).fileName});
                    },
                    [] { return std::string("</Relationships>"); });
        }
        // A story of its own and its relationships.
        const WordStoryPart& story = wordParts_[(part - kFixedWordParts) / 2];
        const std::vector<std::size_t>& list = *story.pictures;
        // A story in a subfolder, such as glossary/document.xml, has to step up one level to reach
        // word/media.
        const std::string up = story.file.find('/') == std::string::npos ? "" : "../";
        // The even index is the story's text and the odd one its relationships, as in partName().
        if ((part - kFixedWordParts) % 2 == 0)
            return listing(
                k, list.size(), out, [&] { return story.head; },
                [&](std::size_t n) { return inlineRun(list[n]); }, [&] { return story.tail; });
        return listing(
            k, list.size(), out, [] { return relationshipsHead(); },
            [&](std::size_t n) {
                // The id follows the picture number, as inlineRun() expects, while n is only the
                // position in this story's list.
                return relationship({"rId" + std::to_string(list[n] + 1), "image",
                                     up + "media/" + pictureAt_(list[n]).fileName});
            },
            [] { return std::string("</Relationships>"); });
    }

    // One sheet whose drawing shows every picture once, one under the other.
    bool workbookPiece(std::size_t part, std::size_t k, std::string& out) const {
        switch (part) {
            case 0:
                return whole(k, out,
                             contentTypesHead(defaults_) +
                                 contentTypeOverride("/xl/workbook.xml", "spreadsheetml.sheet.main+xml") +
                                 contentTypeOverride("/xl/worksheets/sheet1.xml",
                                                     "spreadsheetml.worksheet+xml") +
                                 contentTypeOverride("/xl/drawings/drawing1.xml", "drawing+xml") +
                                 "</Types>");
            case 1:
                // Each part of the chain from package to workbook, sheet and drawing has a .rels
                // part of its own, so every one of them can start again at rId1.
                return whole(k, out, relationships({{"rId1", "officeDocument", "xl/workbook.xml"}}));
            case 2:
                return whole(k, out,
                             std::string(kXmlHead) + "<workbook xmlns=\"" + kNsX + "\" xmlns:r=\"" + kNsR +
                                 "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"
                                 "</sheets></workbook>");
            case 3:
                return whole(k, out, relationships({{"rId1", "worksheet", "worksheets/sheet1.xml"}}));
            case 4:
                // The sheet has no cells; its drawing element leads through rId1 in the next part
                // to the pictures.
                return whole(k, out,
                             std::string(kXmlHead) + "<worksheet xmlns=\"" + kNsX + "\" xmlns:r=\"" + kNsR +
                                 "\"><sheetData/><drawing r:id=\"rId1\"/></worksheet>");
            case 5:
                return whole(k, out, relationships({{"rId1", "drawing", "../drawings/drawing1.xml"}}));
            case 6:
                // The drawing and its relationships in the next case run over the same pictures in
                // the same order, and both use rId i + 1 for picture i.
                return listing(
                    k, pictures_, out,
                    [] {
                        return std::string(kXmlHead) + "<xdr:wsDr xmlns:xdr=\"" + kNsXdr + "\" xmlns:a=\"" +
                               kNsA + "\" xmlns:r=\"" + kNsR + "\">";
                    },
                    [&](std::size_t i) {
                        const PackagePicture p = pictureAt_(i);
                        // Picture i is anchored at column 0 and row i, counted from 0. The anchor
                        // fixes only the top left corner; the size comes from the extent and does
                        // not follow the row.
                        return "<xdr:oneCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff>"
                               "<xdr:row>" +
                               std::to_string(i) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext " +
                               ext(p.extent) + "/><xdr:pic>" +
                               picture("xdr", i + 1, p, "rId" + std::to_string(i + 1)) +
                               "</xdr:pic><xdr:clientData/></xdr:oneCellAnchor>";
                    },
                    [] { return std::string("</xdr:wsDr>"); });
            case 7:
                return listing(
                    k, pictures_, out, [] { return relationshipsHead(); },
                    [&](std::size_t i) {
                        return relationship({"rId" + std::to_string(i + 1), "image",
                                             "../media/" + pictureAt_(i).fileName});
                    },
                    [] { return std::string("</Relationships>"); });
        }
        // Reached only for an index that is no part of a workbook.
        return false;
    }

    bool presentationPiece(std::size_t part, std::size_t k, std::string& out) const {
        switch (part) {
            case 0:
                // Slides have no default type, so each needs an override, handed out as a piece of
                // its own.
                return listing(
                    k, slides(), out,
                    [&] {
                        return contentTypesHead(defaults_) +
                               contentTypeOverride("/ppt/presentation.xml",
                                                   "presentationml.presentation.main+xml") +
                               contentTypeOverride("/ppt/slideMasters/slideMaster1.xml",
                                                   "presentationml.slideMaster+xml") +
                               contentTypeOverride("/ppt/slideLayouts/slideLayout1.xml",
                                                   "presentationml.slideLayout+xml") +
                               contentTypeOverride("/ppt/theme/theme1.xml", "theme+xml") +
                               customPropertiesType();
                    },
                    [](std::size_t i) {
                        return contentTypeOverride(
                            "/ppt/slides/slide" + std::to_string(i + 1) + ".xml",
                            "presentationml.slide+xml");
                    },
                    [] { return std::string("</Types>"); });
            case 1:
                return whole(k, out, relationships(packageRelationships("ppt/presentation.xml")));
            case 2:
                return listing(
                    k, slides(), out,
                    [] {
                        // The format requires the list of masters to come before the list of
                        // slides, and the slide size after both.
                        return presentationRoot("presentation") +
                               "<p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" "
                               "r:id=\"rId1\"/></p:sldMasterIdLst><p:sldIdLst>";
                    },
                    [](std::size_t i) {
                        // Slide ids have to be 256 or more in this format. Relationships rId1 and
                        // rId2 belong to the master and the theme, so the first slide is id 256
                        // with rId3.
                        return "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" +
                               std::to_string(i + 3) + "\"/>";
                    },
                    [] {
                        // Sizes are in EMUs, 914400 to the inch, which makes the slides 10 by 7.5
                        // inches.
                        return std::string(
                            "</p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\"/>"
                            "<p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>");
                    });
            case 3:
                return listing(
                    k, slides(), out,
                    [] {
                        // These two take the first ids, which is why slides are counted from rId3
                        // here and in the presentation part above.
                        return relationshipsHead() +
                               relationship({"rId1", "slideMaster", "slideMasters/slideMaster1.xml"}) +
                               relationship({"rId2", "theme", "theme/theme1.xml"});
                    },
                    [](std::size_t i) {
                        return relationship({"rId" + std::to_string(i + 3), "slide",
                                             "slides/slide" + std::to_string(i + 1) + ".xml"});
                    },
                    [] { return std::string("</Relationships>"); });
            case 4:
                // The colour map ties the names used on slides to those of the theme. The id of
                // the layout must differ from that of the master in the presentation part, as
                // masters and layouts share one range of ids. Its rId1 is defined in the next
                // part.
                return whole(
                    k, out,
                    presentationRoot("sldMaster") + "<p:cSld><p:spTree>" + kEmptyTree +
                        "</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" "
                        "tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" accent3=\"accent3\" "
                        "accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" "
                        "hlink=\"hlink\" folHlink=\"folHlink\"/><p:sldLayoutIdLst>"
                        "<p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst>"
                        "</p:sldMaster>");
            case 5: {
                // What the document uses on no slide is related from the
                // master, which is no slide: used, on no slide.
                static const std::vector<std::size_t> none;
                // Both choices are existing lists of the same type, so this binds to one of them
                // without copying.
                const std::vector<std::size_t>& elsewhere = places_ ? places_->elsewhere : none;
                return listing(
                    k, elsewhere.size(), out,
                    [] {
                        return relationshipsHead() +
                               relationship(
                                   {"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"}) +
                               relationship({"rId2", "theme", "../theme/theme1.xml"});
                    },
                    [&](std::size_t n) {
                        // Counted by position n behind the layout and the theme. Nothing in the
                        // master's own text refers to these ids.
                        return relationship({"rId" + std::to_string(n + 3), "image",
                                             "../media/" + pictureAt_(elsewhere[n]).fileName});
                    },
                    [] { return std::string("</Relationships>"); });
            }
            case 6:
                return whole(k, out,
                             presentationRoot("sldLayout", " type=\"blank\"") +
                                 "<p:cSld name=\"Blank\"><p:spTree>" + kEmptyTree +
                                 "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/>"
                                 "</p:clrMapOvr></p:sldLayout>");
            case 7:
                // The layout names its master and the master names its layout; the format needs
                // both directions.
                return whole(k, out,
                             relationships({{"rId1", "slideMaster",
                                             "../slideMasters/slideMaster1.xml"}}));
            case 8:
                return whole(k, out, theme());
        }
        // The cases above return for every fixed part, so part is at least 9 here: part 9 and part
        // 10 both give slide 0.
        const std::size_t slide = (part - kFixedPresentationParts) / 2;  // 0-based
        const std::vector<std::size_t> shown = slidePictures(slide);
        if ((part - kFixedPresentationParts) % 2 == 0) {
            // Shape id 1 is taken by the tree itself and rId1 by the layout, so both counts begin
            // at 2: a slide with two pictures uses ids 2 and 3 with rId2 and rId3.
            std::string tree = kEmptyTree;
            for (std::size_t n = 0; n < shown.size(); ++n)
                tree += "<p:pic>" +
                        picture("p", n + 2, pictureAt_(shown[n]), "rId" + std::to_string(n + 2)) +
                        "</p:pic>";
            return whole(k, out,
                         presentationRoot("sld") + "<p:cSld><p:spTree>" + tree +
                             "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/>"
                             "</p:clrMapOvr></p:sld>");
        }
        std::vector<Relationship> rels = {
            {"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"}};
        // Has to run over the same list in the same order as the slide's text above, because the
        // ids are positions in it and not picture numbers.
        for (std::size_t n = 0; n < shown.size(); ++n)
            rels.push_back({"rId" + std::to_string(n + 2), "image",
                            "../media/" + pictureAt_(shown[n]).fileName});
        return whole(k, out, relationships(rels));
    }

    PackageKind kind_;
    // The number of stored pictures. With places it need not equal the number of pictures shown.
    std::size_t pictures_;
    // Asked again each time a part mentions a picture, so it must give the same answer for the
    // same number, and what it refers to must outlive the layout.
    PictureAt pictureAt_;
    std::vector<std::pair<std::string, std::string>> defaults_;
    // Not owned, and null for a workbook whatever the caller passed.
    const PicturePlaces* places_;
    // Empty for presentations, workbooks and Word documents without places.
    std::vector<WordStoryPart> wordParts_;
};

// The picture suffixes of the package with their content types, each once,
// in the order first met.
std::vector<std::pair<std::string, std::string>> contentTypeDefaults(
    const std::vector<std::pair<std::string, std::string>>& kinds) {
    std::vector<std::pair<std::string, std::string>> defaults;
    // Both JPEG kinds are written as jpeg, for example, and leave one entry. When a suffix comes
    // with different types, the first one stays.
    for (const auto& kind : kinds) {
        if (std::none_of(defaults.begin(), defaults.end(),
                         [&](const auto& d) { return d.first == kind.first; }))
            defaults.push_back(kind);
    }
    return defaults;
}

// Freeing an archive that was not closed makes libarchive close it first, which can still write to
// the descriptor. The descriptor must therefore stay open until this has run.
struct ArchiveFree {
    void operator()(archive* a) const { archive_write_free(a); }
};

struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// Reports the path the user asked for, and never returns, so callers need no handling of their own
// after it.
[[noreturn]] void writeFailed(const std::filesystem::path& path, const std::string& why) {
    throw ConversionError(Failure::WriteFailed, "cannot write " + path.string() + ": " + why);
}

// Writes the package as a stream: each entry's header, its bytes as they
// are made or read, and on to the next. Only libarchive's central directory
// (a few dozen bytes per entry) grows with the number of entries.
// Every entry is stored, none deflated: the package is read once, right
// after it is written, by the engine on the same disk, and deflating its
// metafiles and XML parts (to be inflated again at once) was the largest
// part of a legacy document's conversion. The CRC of each entry is still
// written and checked by the reader.
class PackageStream {
  public:
    PackageStream(const std::filesystem::path& path, int fd) : path_(path), archive_(archive_write_new()) {
        // Has to come first, as check() itself asks the archive for its error text.
        if (!archive_) writeFailed(path_, "out of memory");
        check(archive_write_set_format_zip(archive_.get()));
        // Whole 64 KB writes, and no padding after the last one.
        check(archive_write_set_bytes_per_block(archive_.get(), 64 * 1024));
        check(archive_write_set_bytes_in_last_block(archive_.get(), 1));
        // libarchive writes to the descriptor but leaves closing it to the owner.
        check(archive_write_open_fd(archive_.get(), fd));
    }

    // Starts an entry. Its size, CRC and compressed size follow its data
    // (the local header holds zeros for all three, as readers that check
    // local headers against the directory expect of such entries), so
    // nothing needs to be known or made twice before the bytes are written.
    void begin(const std::string& name) {
        // The setting applies to entries begun after it, so it must come before the header is
        // written.
        check(archive_write_zip_set_compression_store(archive_.get()));
        std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        if (!entry) writeFailed(path_, "out of memory");
        archive_entry_set_pathname_utf8(entry.get(), name.c_str());
        // The zip writer needs a file type on the entry and refuses one without it.
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_mtime(entry.get(), now_, 0);
        check(archive_write_header(archive_.get(), entry.get()));
    }

    void write(const void* data, std::size_t size) {
        // Lets callers pass on an empty read, such as the last one of an embedded file.
        if (size == 0) return;
        // Returns the number of bytes taken or a negative status, so it does not go through
        // check().
        if (archive_write_data(archive_.get(), data, size) < 0)
            writeFailed(path_, archive_error_string(archive_.get()));
    }

    // Writes the central directory, without which the file is no readable zip. Closing here rather
    // than when the archive is freed lets a failure, such as a full disk, be reported.
    void close() { check(archive_write_close(archive_.get())); }

  private:
    void check(int status) {
        // libarchive's codes get more negative with severity, so this lets success and warnings
        // pass and stops at real failures.
        if (status < ARCHIVE_WARN) {
            // The error text can be null, and a null pointer must not be made into a string.
            const char* why = archive_error_string(archive_.get());
            writeFailed(path_, why ? why : "the archive writer failed");
        }
    }

    std::filesystem::path path_;
    std::unique_ptr<archive, ArchiveFree> archive_;
    // Taken once, so all entries of a package carry the same time.
    std::time_t now_ = std::time(nullptr);
};

}  // namespace

std::optional<PackageKind> packageKindFor(const std::filesystem::path& path) {
    std::string suffix = path.extension().string();
    // The characters go through unsigned char because tolower is undefined for negative values,
    // which bytes outside ASCII can have as plain char.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (path.stem().empty()) return std::nullopt;
    // Report.DOCX is a Word document here. A file named just .docx has no extension by the rules
    // of std::filesystem and ends at nullopt.
    if (suffix == ".docx") return PackageKind::WordDocument;
    if (suffix == ".dotx") return PackageKind::WordTemplate;
    if (suffix == ".pptx") return PackageKind::Presentation;
    if (suffix == ".xlsx") return PackageKind::Workbook;
    return std::nullopt;
}

// Ends in a slash, ready for a file name. writePackage also takes its first component as the
// folder for embedded objects.
std::string mediaFolder(PackageKind kind) {
    if (kind == PackageKind::Workbook) return "xl/media/";
    return kind == PackageKind::Presentation ? "ppt/media/" : "word/media/";
}

// Puts the pieces of each XML part together and returns them in package order. No file is touched
// and no picture data is read, so the result holds the text alone.
std::vector<PackagePart> packageXmlParts(PackageKind kind,
                                         const std::vector<PackagePicture>& pictures,
                                         const PicturePlaces* places) {
    std::vector<std::pair<std::string, std::string>> kinds;
    // Here the suffix and type come from the caller's pictures, and the suffix should match the
    // one in fileName, since that is how a reader finds the type.
    for (const PackagePicture& p : pictures) kinds.emplace_back(p.extension, p.contentType);
    const PackageLayout layout(
        kind, pictures.size(), [&](std::size_t i) { return pictures[i]; },
        contentTypeDefaults(kinds), places);
    std::vector<PackagePart> parts;
    for (std::size_t part = 0; part < layout.partCount(); ++part) {
        PackagePart p{layout.partName(part), {}};
        std::string piece;
        // The layout overwrites piece on each call, so it has to be added before the next one is
        // asked for.
        for (std::size_t k = 0; layout.piece(part, k, piece); ++k) p.text += piece;
        parts.push_back(std::move(p));
    }
    return parts;
}

void writePackage(const std::filesystem::path& path, PackageKind kind,
                  const std::vector<BlipRef>& pictures,
                  const std::vector<std::filesystem::path>& embedded, const PicturePlaces* places) {
    // Nothing is kept per picture beyond its BlipRef: names, extents and the
    // XML that lists them are made while each part is written.
    auto fileName = [&](std::size_t i) {
        // Used for the names in the XML parts as well as for the media entries, which keeps the
        // two in agreement: picture 0, a PNG, is image1.png in both.
        return "image" + std::to_string(i + 1) + "." + extensionOf(pictures[i].kind);
    };
    std::vector<std::pair<std::string, std::string>> kinds;
    // Asks for each kind whether a picture has it, so the list stays short however many pictures
    // there are.
    for (const BlipKind k : {BlipKind::Jpeg, BlipKind::CmykJpeg, BlipKind::Png, BlipKind::Emf,
                             BlipKind::Wmf, BlipKind::Pict, BlipKind::Dib, BlipKind::Tiff}) {
        if (std::any_of(pictures.begin(), pictures.end(),
                        [k](const BlipRef& b) { return b.kind == k; }))
            kinds.emplace_back(extensionOf(k), contentTypeOf(k));
    }
    // Embedded objects are written with the suffix bin, which needs a declared type. This default
    // is all the layout learns of them.
    if (!embedded.empty())
        kinds.emplace_back("bin", "application/vnd.openxmlformats-officedocument.oleObject");
    const PackageLayout layout(
        kind, pictures.size(),
        [&](std::size_t i) {
            // Runs whenever a part mentions picture i, so the extent is worked out anew each time
            // instead of being kept.
            const BlipRef& b = pictures[i];
            return PackagePicture{fileName(i), extensionOf(b.kind), contentTypeOf(b.kind),
                                  pictureExtent(b)};
        },
        contentTypeDefaults(kinds), places);

    // The package goes to a temporary file beside path and takes its name
    // only when whole: path shows the whole package or nothing new.
    std::optional<glimmer::AtomicFile> out;
    // The failure is turned into a ConversionError, the type used for the other write errors. The
    // optional lets the file be opened inside the try and still live after it.
    try {
        out.emplace(path);
    } catch (const std::system_error& e) {
        writeFailed(path, e.code().message());
    }
    // Declared after out and so destroyed before it: when an exception ends the function, the
    // archive is freed while its descriptor is still open.
    PackageStream zip(path, out->descriptor());
    std::string piece;
    // Entries follow the order of the layout, which puts [Content_Types].xml first in the zip.
    for (std::size_t part = 0; part < layout.partCount(); ++part) {
        zip.begin(layout.partName(part));
        for (std::size_t k = 0; layout.piece(part, k, piece); ++k) zip.write(piece.data(), piece.size());
    }
    // One buffer serves the pictures and the embedded files in turn, so memory does not grow with
    // their size.
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // Each reader lives for one entry only, and its data is finished when read() returns 0.
        PictureReader reader(pictures[i]);
        zip.begin(mediaFolder(kind) + fileName(i));
        while (const std::size_t n = reader.read(buffer.data(), buffer.size())) zip.write(buffer.data(), n);
    }
    // Cuts the media folder at its first slash, so word/media/ gives word/embeddings/.
    const std::string embeddings =
        mediaFolder(kind).substr(0, mediaFolder(kind).find('/')) + "/embeddings/";
    for (std::size_t i = 0; i < embedded.size(); ++i) {
        std::ifstream in(embedded[i], std::ios::binary);
        if (!in) writeFailed(path, "cannot read " + embedded[i].string());
        zip.begin(embeddings + "oleObject" + std::to_string(i + 1) + ".bin");
        // A file of 100 KB takes two rounds: 64 KB, then 36 KB with the end reached, which ends
        // the loop. An empty file writes nothing and leaves an empty entry.
        while (in) {
            in.read(reinterpret_cast<char*>(buffer.data()),
                    static_cast<std::streamsize>(buffer.size()));
            // gcount() and not the buffer size, because the last read usually fills only a part
            // and the rest still holds older bytes.
            zip.write(buffer.data(), static_cast<std::size_t>(in.gcount()));
        }
        // Reaching the end also sets the stream's fail state, so only bad() tells a read error
        // from a normal end.
        if (in.bad()) writeFailed(path, "cannot read " + embedded[i].string());
    }
    // Must come before the commit, or the file would take its final name without the zip's
    // directory.
    zip.close();
    try {
        // Each failure above leaves by an exception, so this is reached only after the whole
        // package has been written.
        out->commit();
    } catch (const std::system_error& e) {
        writeFailed(path, e.code().message());
    }
}

}  // namespace b2x
