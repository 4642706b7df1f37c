#pragma once
// Reads back an EPUB written by fb2toepub and checks its structure, the way
// a reading system relies on it. No EPUB reader is needed for the tests.

#include <map>
#include <string>
#include <vector>

namespace fb2toepub::testing {

struct EpubEntryInfo {
    std::string name;
    bool stored = false;  // no compression
    std::string bytes;
};

struct ManifestItem {
    std::string id, href, mediaType, properties;
};

struct EpubContents {
    std::vector<EpubEntryInfo> entries;  // in archive order
    std::string opfPath;                 // from container.xml
    std::vector<ManifestItem> manifest;
    std::vector<std::string> spine;      // idrefs
    std::vector<std::string> imageSources;  // every <img src>, resolved to entry names

    const EpubEntryInfo* find(const std::string& name) const;
};

// Reads the archive; fills `problems` with every structural fault found:
// mimetype not first or not stored, container.xml not naming an OPF that
// exists, a manifest item or spine reference without its entry, an XHTML
// file that is not well-formed, an <img> pointing at nothing, a picture that
// no page shows.
EpubContents InspectEpub(const std::string& path, std::vector<std::string>& problems);

// Percent-decodes an href and joins it to the folder of the file it is in.
std::string ResolveHref(const std::string& baseEntry, const std::string& href);

}  // namespace fb2toepub::testing
