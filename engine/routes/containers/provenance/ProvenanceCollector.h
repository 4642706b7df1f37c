#pragma once
// Gathers, while a package's relationships and manifests are read, where each
// of its pictures is shown, and turns that into one PictureProvenance per
// picture entry.

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ExtractionJob.h"
#include "PackageIndex.h"

namespace glimmer {

// Picture entry path (as the archive stores it) -> where it is shown.
using PackageProvenance = std::unordered_map<std::string, PictureProvenance>;

enum class WordPart { Body, Header, Footer, Footnotes, Endnotes, Comments };

class ProvenanceCollector {
public:
    explicit ProvenanceCollector(const PackageIndex& package) : package_(package) {}

    // The picture entry a part name names, or null when it names none.
    const ZipEntryInfo* Picture(std::string_view partName) const;

    // Each marks the picture as referenced too.
    void Slide(const ZipEntryInfo& picture, int number);
    void Sheet(const ZipEntryInfo& picture, const std::string& name);
    void Page(const ZipEntryInfo& picture, int number);
    void Spine(const ZipEntryInfo& picture, const SpinePlace& place);
    void Part(const ZipEntryInfo& picture, WordPart part);
    void Referenced(const ZipEntryInfo& picture);

    // A part that tells where pictures are shown could not be read: what was
    // found stays, but no picture can be said to be unused.
    void Incomplete() { complete_ = false; }
    bool Complete() const { return complete_; }

    // Every referenced picture with what was found (numbers sorted, each
    // place once, sheets in the order met); when the reading was complete,
    // also every other picture entry for which unusedInScope is true, as
    // used: false.
    template <typename Scope>
    PackageProvenance Finish(Scope unusedInScope) const {
        PackageProvenance result;
        for (const auto& [path, found] : places_) result.emplace(path, Provenance(found));
        if (complete_)
            for (const ZipEntryInfo& entry : package_.Zip().entries())
                if (!places_.count(entry.path) && IsPictureEntry(entry) && unusedInScope(entry))
                    result[entry.path].Used = false;
        return result;
    }

private:
    struct Found {
        std::vector<int> slides;
        std::vector<std::string> sheets;
        std::vector<int> pages;
        std::vector<SpinePlace> spine;
        unsigned parts = 0;  // bit per WordPart
    };
    Found& At(const ZipEntryInfo& picture) { return places_[picture.path]; }
    static bool IsPictureEntry(const ZipEntryInfo& entry);
    static PictureProvenance Provenance(const Found& found);

    const PackageIndex& package_;
    std::map<std::string, Found> places_;
    bool complete_ = true;
};

}  // namespace glimmer
