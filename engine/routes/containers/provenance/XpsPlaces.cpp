/*
 * Finds the pages of an XPS package on which each picture is shown and reports them to a
 * collector. The way leads from the sequence part to its documents, from these to their pages, and
 * from a page to the pictures it names itself or through a resource dictionary. A reference is
 * resolved against the folder of the part that holds it, so the folder changes from level to
 * level. Parts that are missing or break off mark the collector incomplete, while what was read
 * before still counts.
 */
#include <map>
#include <vector>

#include "PackageFamilies.h"
#include "XmlPartReader.h"

namespace glimmer {

namespace {

// The Source attributes of the elements of that local name in one part,
// resolved against the part's folder, in document order.
std::vector<std::string> Sources(const PackageIndex& package, const std::string& partName,
                                 std::string_view elementName, ProvenanceCollector& places) {
    std::vector<std::string> sources;
    const ZipEntryInfo* part = package.Find(partName);
    if (!part) {
        places.Incomplete();
        return sources;
    }
    const std::string folder = PartFolder(part->path);
    XmlPartReader reader(package.Zip(), *part);
    while (reader.NextElement()) {
        if (reader.LocalName() != elementName) continue;
        // A reference that does not resolve is left out and noted; the rest of the part is still
        // read.
        if (std::optional<std::string> source = ResolvePartReference(folder, reader.Attribute("Source").value_or("")))
            sources.push_back(std::move(*source));
        else
            places.Incomplete();
    }
    if (reader.Failed()) places.Incomplete();
    return sources;
}

// An image source is a URI, or "{ColorConvertedBitmap image profile}".
std::string ImageUri(std::string_view value) {
    // "{ColorConvertedBitmap a.jpg b.icc}" gives "a.jpg": the prefix goes, then the blanks behind
    // it, and the name ends at the next blank or brace.
    constexpr std::string_view kConverted = "{ColorConvertedBitmap";
    if (value.rfind(kConverted, 0) != 0) return std::string(value);
    value.remove_prefix(kConverted.size());
    const std::size_t start = value.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    value.remove_prefix(start);
    return std::string(value.substr(0, value.find_first_of(" }")));
}

class PageImages {
public:
    PageImages(const PackageIndex& package, ProvenanceCollector& places) : package_(package), places_(places) {}

    // The pictures a page or a resource dictionary shows; a dictionary is
    // read once however many pages name it.
    const std::vector<const ZipEntryInfo*>& Of(const std::string& partName, bool dictionary = false) {
        // A dictionary whose part is missing is stored as well, with no pictures, so it is
        // reported incomplete once and not again for each page that names it.
        if (dictionary) {
            const auto known = dictionaries_.find(partName);
            if (known != dictionaries_.end()) return known->second;
        }
        std::vector<const ZipEntryInfo*> pictures;
        const ZipEntryInfo* part = package_.Find(partName);
        if (!part) {
            places_.Incomplete();
        } else {
            const std::string folder = PartFolder(part->path);
            XmlPartReader reader(package_.Zip(), *part);
            while (reader.NextElement()) {
                // The attribute decides, whatever element carries it. A picture used twice on a
                // page is listed twice.
                if (std::optional<std::string> source = reader.Attribute("ImageSource")) {
                    if (const std::optional<std::string> name = ResolvePartReference(folder, ImageUri(*source)))
                        if (const ZipEntryInfo* picture = places_.Picture(*name)) pictures.push_back(picture);
                } else if (!dictionary && reader.LocalName() == "ResourceDictionary") {
                    // A dictionary names no further dictionary, so this
                    // recursion is one level deep.
                    if (const std::optional<std::string> name =
                            ResolvePartReference(folder, reader.Attribute("Source").value_or("")))
                        for (const ZipEntryInfo* picture : Of(*name, true)) pictures.push_back(picture);
                }
            }
            if (reader.Failed()) places_.Incomplete();
        }
        if (!dictionary) {
            page_ = std::move(pictures);
            return page_;
        }
        return dictionaries_[partName] = std::move(pictures);
    }

private:
    const PackageIndex& package_;
    ProvenanceCollector& places_;
    std::map<std::string, std::vector<const ZipEntryInfo*>> dictionaries_;
    // Holds the list returned for the latest page, so the next page overwrites it. A dictionary's
    // list stays valid, since a std::map does not move its entries when others are added.
    std::vector<const ZipEntryInfo*> page_;
};

}  // namespace

void ReadXpsPlaces(const PackageIndex& package, const std::string& sequencePart, ProvenanceCollector& places) {
    PageImages images(package, places);
    int number = 0;
    for (const std::string& document : Sources(package, sequencePart, "DocumentReference", places))
        for (const std::string& page : Sources(package, document, "PageContent", places)) {
            // Counted across all documents and before the page is read: a page whose part is
            // missing still takes its number, and those after it keep theirs.
            ++number;
            for (const ZipEntryInfo* picture : images.Of(page)) places.Page(*picture, number);
        }
}

}  // namespace glimmer
