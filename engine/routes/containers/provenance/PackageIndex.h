#pragma once
// The parts of one ZIP package found by name, and the rules for turning a
// reference written inside a part (a relationship target, an href, an image
// source) into the name of another part.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ZipReader.h"

namespace glimmer {

class PackageIndex {
public:
    explicit PackageIndex(ZipReader& zip);

    // The entry of a part name (no leading '/'), compared without regard to
    // ASCII letter case as package part names are; null when there is none.
    const ZipEntryInfo* Find(std::string_view partName) const;
    ZipReader& Zip() const { return zip_; }

private:
    ZipReader& zip_;
    std::unordered_map<std::string, const ZipEntryInfo*> byFoldedName_;
};

// The folder of a part name, with its trailing '/' ("" at the root).
std::string PartFolder(std::string_view partName);

// The part a reference names, read against the folder of the part that holds
// it: the fragment and query are cut, %XX escapes decoded, "." and ".."
// resolved; a leading '/' starts at the package root. Nothing for an empty
// reference, one with a scheme ("http:", "mailto:") or one that climbs above
// the root.
std::optional<std::string> ResolvePartReference(std::string_view baseFolder, std::string_view reference);

}  // namespace glimmer
