#include <map>
#include <set>
#include <vector>

#include "PackageFamilies.h"
#include "XmlPartReader.h"

namespace glimmer {

namespace {

constexpr std::string_view kSvgNs = "http://www.w3.org/2000/svg";
constexpr std::string_view kXlinkNs = "http://www.w3.org/1999/xlink";

struct ManifestItem {
    std::string part;  // resolved against the package document's folder
    std::string mediaType;
    bool cover = false;
};

struct PackageDocument {
    std::map<std::string, ManifestItem> items;  // by id
    std::vector<std::string> spine;             // item ids in reading order
    std::string coverId;                        // EPUB 2: <meta name="cover" content="id"/>
};

std::optional<std::string> PackageDocumentPath(const PackageIndex& package, const ZipEntryInfo& container,
                                               ProvenanceCollector& places) {
    XmlPartReader reader(package.Zip(), container);
    std::optional<std::string> first;
    while (reader.NextElement()) {
        if (reader.LocalName() != "rootfile") continue;
        std::optional<std::string> path = ResolvePartReference("", reader.Attribute("full-path").value_or(""));
        if (!path) continue;
        if (reader.Attribute("media-type").value_or("") == "application/oebps-package+xml") return path;
        if (!first) first = std::move(path);
    }
    if (reader.Failed()) places.Incomplete();
    return first;
}

PackageDocument ReadPackageDocument(const PackageIndex& package, const ZipEntryInfo& opf, ProvenanceCollector& places) {
    PackageDocument document;
    const std::string folder = PartFolder(opf.path);
    XmlPartReader reader(package.Zip(), opf);
    while (reader.NextElement()) {
        const std::string_view name = reader.LocalName();
        if (name == "item") {
            const std::optional<std::string> part = ResolvePartReference(folder, reader.Attribute("href").value_or(""));
            if (!part) continue;
            ManifestItem item{*part, reader.Attribute("media-type").value_or(""), false};
            const std::string properties = " " + reader.Attribute("properties").value_or("") + " ";
            item.cover = properties.find(" cover-image ") != std::string::npos;
            document.items[reader.Attribute("id").value_or("")] = std::move(item);
        } else if (name == "itemref") {
            document.spine.push_back(reader.Attribute("idref").value_or(""));
        } else if (name == "meta" && reader.Attribute("name").value_or("") == "cover") {
            document.coverId = reader.Attribute("content").value_or("");
        }
    }
    if (reader.Failed()) places.Incomplete();
    return document;
}

bool IsContentDocument(const ManifestItem& item) {
    return item.mediaType == "application/xhtml+xml" || item.mediaType == "image/svg+xml" ||
           item.mediaType == "text/html";
}

// The pictures a chapter shows: img and other src, object data, video
// poster, and SVG image links (xlink:href, or href in SVG 2).
std::vector<const ZipEntryInfo*> ChapterPictures(const PackageIndex& package, const ZipEntryInfo& chapter,
                                                 ProvenanceCollector& places) {
    std::vector<const ZipEntryInfo*> pictures;
    const std::string folder = PartFolder(chapter.path);
    XmlPartReader reader(package.Zip(), chapter);
    auto add = [&](const std::optional<std::string>& reference) {
        if (!reference) return;
        if (const std::optional<std::string> name = ResolvePartReference(folder, *reference))
            if (const ZipEntryInfo* picture = places.Picture(*name)) pictures.push_back(picture);
    };
    while (reader.NextElement()) {
        add(reader.Attribute("src"));
        add(reader.Attribute("href", {kXlinkNs}));
        if (reader.Is(kSvgNs, "image")) add(reader.Attribute("href"));
        if (reader.LocalName() == "object") add(reader.Attribute("data"));
        if (reader.LocalName() == "video") add(reader.Attribute("poster"));
    }
    if (reader.Failed()) places.Incomplete();
    return pictures;
}

}  // namespace

void ReadEpubPlaces(const PackageIndex& package, const ZipEntryInfo& container, ProvenanceCollector& places) {
    const std::optional<std::string> opfPath = PackageDocumentPath(package, container, places);
    const ZipEntryInfo* opf = opfPath ? package.Find(*opfPath) : nullptr;
    if (!opf) {
        places.Incomplete();
        return;
    }
    const PackageDocument document = ReadPackageDocument(package, *opf, places);

    std::set<std::string> inSpine;
    int position = 0;
    for (const std::string& id : document.spine) {
        ++position;
        const auto item = document.items.find(id);
        const ZipEntryInfo* chapter = item == document.items.end() ? nullptr : package.Find(item->second.part);
        if (!chapter) {
            places.Incomplete();
            continue;
        }
        inSpine.insert(id);
        // An SVG chapter is itself a picture, shown at its place.
        if (const ZipEntryInfo* picture = places.Picture(chapter->path))
            places.Spine(*picture, SpinePlace{position, chapter->path});
        for (const ZipEntryInfo* picture : ChapterPictures(package, *chapter, places))
            places.Spine(*picture, SpinePlace{position, chapter->path});
    }
    // Content outside the spine (the navigation document, pages only linked
    // to) and the cover still use their pictures.
    for (const auto& [id, item] : document.items) {
        if (item.cover || id == document.coverId) {
            if (const ZipEntryInfo* picture = places.Picture(item.part)) places.Referenced(*picture);
        } else if (IsContentDocument(item) && !inSpine.count(id)) {
            if (const ZipEntryInfo* picture = places.Picture(item.part)) places.Referenced(*picture);
            if (const ZipEntryInfo* page = package.Find(item.part))
                for (const ZipEntryInfo* picture : ChapterPictures(package, *page, places))
                    places.Referenced(*picture);
        }
    }
}

}  // namespace glimmer
