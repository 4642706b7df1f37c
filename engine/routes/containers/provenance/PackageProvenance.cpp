#include "PackageProvenance.h"

#include "ConvertedPackage.h"
#include "DocumentKinds.h"
#include "PackageFamilies.h"
#include "XmlPartReader.h"

namespace glimmer {

namespace {

bool HasPictures(const ZipReader& zip) {
    for (const ZipEntryInfo& entry : zip.entries())
        if (IsContainerPictureName(entry.fileName)) return true;
    return false;
}

bool Anywhere(const ZipEntryInfo&) { return true; }

// What an Open Packaging package (Office Open XML, XPS) tells: every part's
// relationships say what it uses; the package's own say what it is.
PackageProvenance ReadOpenPackage(const PackageIndex& package, ProvenanceCollector& places) {
    const OpcRelationships relationships(package);
    if (!relationships.Complete()) places.Incomplete();
    for (const std::string& source : relationships.Sources()) {
        if (source.empty()) continue;  // the package's thumbnail is no use by the document
        for (const OpcRelationship& relationship : relationships.Of(source))
            if (const ZipEntryInfo* picture = places.Picture(relationship.target)) places.Referenced(*picture);
    }
    for (const OpcRelationship& relationship : relationships.Of("")) {
        if (relationship.target.empty()) continue;
        if (relationship.type == "officeDocument") {
            ReadOfficeOpenXmlPlaces(package, relationships, relationship.target, places);
            break;
        }
        if (relationship.type == "fixedrepresentation") {
            ReadXpsPlaces(package, relationship.target, places);
            break;
        }
    }
    return places.Finish(Anywhere);
}

}  // namespace

bool ToldPicturePlaces(ZipReader& zip) {
    for (const ZipEntryInfo& entry : zip.entries()) {
        if (entry.path != "docProps/custom.xml") continue;
        XmlPartReader reader(zip, entry);
        while (reader.NextElement())
            if (reader.LocalName() == "property" && reader.Attribute("name") == kPlacesProperty) return true;
        return false;
    }
    return false;
}

PackageProvenance ReadPackageProvenance(ZipReader& zip) {
    if (!HasPictures(zip)) return {};
    const PackageIndex package(zip);
    ProvenanceCollector places(package);
    if (const ZipEntryInfo* container = package.Find("META-INF/container.xml")) {
        ReadEpubPlaces(package, *container, places);
        return places.Finish(Anywhere);
    }
    if (package.Find("_rels/.rels")) return ReadOpenPackage(package, places);
    if (package.Find("content.xml")) {
        ReadOpenDocumentPlaces(package, places);
        // Embedded objects keep their pictures in folders of their own,
        // linked from their own content; only the document's own are judged.
        return places.Finish([](const ZipEntryInfo& entry) { return entry.directory == "Pictures"; });
    }
    return {};
}

}  // namespace glimmer
