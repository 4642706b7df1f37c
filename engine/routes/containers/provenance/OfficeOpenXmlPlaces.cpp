#include <optional>
#include <set>

#include "PackageFamilies.h"
#include "XmlPartReader.h"

namespace glimmer {

// What is used is told by the relationships alone; the main part only
// names and orders the slides and sheets. A main part that cannot be read
// (or a slide it lists that is missing) leaves those places unknown without
// putting the use in doubt.

namespace {

constexpr std::string_view kRelationshipsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kStrictRelationshipsNs = "http://purl.oclc.org/ooxml/officeDocument/relationships";

// The parts that are places of their own, or the design a place is built on:
// walking from one slide or sheet never crosses into them. A picture only a
// layout, master or notes page uses is used, but on no slide of its own.
bool StopsAtPlace(std::string_view type) {
    static const std::set<std::string_view, std::less<>> kStops = {
        "officeDocument", "slide",     "slideLayout", "slideMaster", "notesSlide", "notesMaster",
        "handoutMaster",  "worksheet", "chartsheet",  "dialogsheet", "xlMacrosheet"};
    return kStops.count(type) != 0;
}

// In a word-processing document the parts of their own are those below; a
// glossary (building blocks) shows nothing in the document.
std::optional<WordPart> WordPartOf(std::string_view type) {
    if (type == "header") return WordPart::Header;
    if (type == "footer") return WordPart::Footer;
    if (type == "footnotes") return WordPart::Footnotes;
    if (type == "endnotes") return WordPart::Endnotes;
    if (type == "comments") return WordPart::Comments;
    return std::nullopt;
}

bool StopsAtWordPart(std::string_view type) {
    return WordPartOf(type) || type == "glossaryDocument" || type.rfind("comments", 0) == 0 || StopsAtPlace(type);
}

template <typename Record>
void ForPicturesReached(const OpcRelationships& relationships, const std::string& start,
                        bool (*stops)(std::string_view), ProvenanceCollector& places, Record record) {
    for (const std::string& part : relationships.Reach(start, stops))
        if (const ZipEntryInfo* picture = places.Picture(part)) record(*picture);
}

void ReadSlides(const PackageIndex& package, const OpcRelationships& relationships, const ZipEntryInfo& main,
                ProvenanceCollector& places) {
    XmlPartReader reader(package.Zip(), main);
    int number = 0;
    while (reader.NextElement()) {
        if (reader.LocalName() != "sldId") continue;
        ++number;
        const std::string id = reader.Attribute("id", {kRelationshipsNs, kStrictRelationshipsNs}).value_or("");
        const std::string slide = relationships.Target(main.path, id);
        if (slide.empty()) continue;
        ForPicturesReached(relationships, slide, StopsAtPlace, places,
                           [&](const ZipEntryInfo& picture) { places.Slide(picture, number); });
    }
}

void ReadSheets(const PackageIndex& package, const OpcRelationships& relationships, const ZipEntryInfo& main,
                ProvenanceCollector& places) {
    XmlPartReader reader(package.Zip(), main);
    while (reader.NextElement()) {
        if (reader.LocalName() != "sheet") continue;
        const std::string name = reader.Attribute("name").value_or("");
        const std::string id = reader.Attribute("id", {kRelationshipsNs, kStrictRelationshipsNs}).value_or("");
        const std::string sheet = relationships.Target(main.path, id);
        if (sheet.empty()) continue;
        ForPicturesReached(relationships, sheet, StopsAtPlace, places,
                           [&](const ZipEntryInfo& picture) { places.Sheet(picture, name); });
    }
}

void ReadWordParts(const OpcRelationships& relationships, const ZipEntryInfo& main, ProvenanceCollector& places) {
    ForPicturesReached(relationships, main.path, StopsAtWordPart, places,
                       [&](const ZipEntryInfo& picture) { places.Part(picture, WordPart::Body); });
    for (const OpcRelationship& relationship : relationships.Of(main.path)) {
        const std::optional<WordPart> part = WordPartOf(relationship.type);
        if (!part || relationship.target.empty()) continue;
        ForPicturesReached(relationships, relationship.target, StopsAtWordPart, places,
                           [&](const ZipEntryInfo& picture) { places.Part(picture, *part); });
    }
}

// The main part's root element tells the kind of document; only that
// element is read.
std::string RootElementName(const PackageIndex& package, const ZipEntryInfo& main) {
    XmlPartReader reader(package.Zip(), main);
    return reader.NextElement() ? std::string(reader.LocalName()) : std::string();
}

}  // namespace

void ReadOfficeOpenXmlPlaces(const PackageIndex& package, const OpcRelationships& relationships,
                             const std::string& mainPart, ProvenanceCollector& places) {
    const ZipEntryInfo* main = package.Find(mainPart);
    if (!main) return;
    const std::string root = RootElementName(package, *main);
    if (root == "presentation")
        ReadSlides(package, relationships, *main, places);
    else if (root == "workbook")
        ReadSheets(package, relationships, *main, places);
    else if (root == "document")
        ReadWordParts(relationships, *main, places);
}

}  // namespace glimmer
