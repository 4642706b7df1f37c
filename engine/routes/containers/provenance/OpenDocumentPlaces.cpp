#include "PackageFamilies.h"
#include "XmlPartReader.h"

namespace glimmer {

namespace {

constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kDrawNs = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kPresentationNs = "urn:oasis:names:tc:opendocument:xmlns:presentation:1.0";
constexpr std::string_view kXlinkNs = "http://www.w3.org/1999/xlink";

// An element that opened at a depth and holds what follows until an element
// at that depth or above begins.
struct OpenElement {
    int depth = -1;
    bool Holds(int elementDepth) const { return depth >= 0 && elementDepth > depth; }
    void CloseAbove(int elementDepth) {
        if (depth >= 0 && elementDepth <= depth) depth = -1;
    }
};

// The pictures a part links (xlink:href), each with the slide, page or sheet
// it sits in when the part is content.xml of a presentation, drawing or
// spreadsheet.
// Speaker notes belong to their slide's page but show nothing on it.
void ReadPart(const PackageIndex& package, const ZipEntryInfo& part, ProvenanceCollector& places) {
    XmlPartReader reader(package.Zip(), part);
    OpenElement page;
    OpenElement notes;
    OpenElement table;
    int slide = 0;
    bool drawing = false;  // pages of a drawing rather than slides of a presentation
    std::string sheet;
    while (reader.NextElement()) {
        const int depth = reader.Depth();
        page.CloseAbove(depth);
        notes.CloseAbove(depth);
        table.CloseAbove(depth);
        if (reader.Is(kOfficeNs, "drawing")) {
            drawing = true;
        } else if (reader.Is(kDrawNs, "page")) {
            page.depth = depth;
            ++slide;
        } else if (reader.Is(kPresentationNs, "notes")) {
            notes.depth = depth;
        } else if (reader.Is(kTableNs, "table") && !table.Holds(depth)) {
            table.depth = depth;
            sheet = reader.Attribute("name", {kTableNs}).value_or("");
        }
        const std::optional<std::string> href = reader.Attribute("href", {kXlinkNs});
        if (!href) continue;
        const std::optional<std::string> name = ResolvePartReference("", *href);
        const ZipEntryInfo* picture = name ? places.Picture(*name) : nullptr;
        if (!picture) continue;
        if (page.Holds(depth) && !notes.Holds(depth) && drawing)
            places.Page(*picture, slide);
        else if (page.Holds(depth) && !notes.Holds(depth))
            places.Slide(*picture, slide);
        else if (table.Holds(depth))
            places.Sheet(*picture, sheet);
        else
            places.Referenced(*picture);
    }
    if (reader.Failed()) places.Incomplete();
}

// StarOffice and other packages keep a content.xml of another vocabulary:
// nothing of theirs is judged.
bool IsOpenDocumentContent(const PackageIndex& package, const ZipEntryInfo& content) {
    XmlPartReader reader(package.Zip(), content);
    return reader.NextElement() && reader.Is(kOfficeNs, "document-content");
}

}  // namespace

void ReadOpenDocumentPlaces(const PackageIndex& package, ProvenanceCollector& places) {
    const ZipEntryInfo* content = package.Find("content.xml");
    if (!content || !IsOpenDocumentContent(package, *content)) {
        places.Incomplete();
        return;
    }
    for (const char* name : {"content.xml", "styles.xml"}) {
        if (const ZipEntryInfo* part = package.Find(name))
            ReadPart(package, *part, places);
        else
            places.Incomplete();
    }
}

}  // namespace glimmer
