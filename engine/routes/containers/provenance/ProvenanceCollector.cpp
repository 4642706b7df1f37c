/*
 * Records places under each picture's entry path and turns each record into its final form at the
 * end. The recording methods go through At, which creates the record on first use, and Finish
 * takes an existing record as proof that the picture is used. Repeated slide, page and spine
 * places are kept while recording and dropped in Provenance.
 */
#include "ProvenanceCollector.h"

#include <algorithm>

#include "DocumentKinds.h"

namespace glimmer {

namespace {

void SortUnique(std::vector<int>& numbers) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
}

}  // namespace

bool ProvenanceCollector::IsPictureEntry(const ZipEntryInfo& entry) {
    return IsContainerPictureName(entry.fileName);
}

const ZipEntryInfo* ProvenanceCollector::Picture(std::string_view partName) const {
    const ZipEntryInfo* entry = package_.Find(partName);
    return entry && IsPictureEntry(*entry) ? entry : nullptr;
}

void ProvenanceCollector::Slide(const ZipEntryInfo& picture, int number) { At(picture).slides.push_back(number); }
void ProvenanceCollector::Page(const ZipEntryInfo& picture, int number) { At(picture).pages.push_back(number); }
void ProvenanceCollector::Spine(const ZipEntryInfo& picture, const SpinePlace& place) {
    At(picture).spine.push_back(place);
}
void ProvenanceCollector::Part(const ZipEntryInfo& picture, WordPart part) {
    // Sets one bit, so a repeated part changes nothing: Header, value 1, gives mask 2.
    At(picture).parts |= 1u << static_cast<unsigned>(part);
}
// At is called for its side effect: it leaves an empty record when there is none yet.
void ProvenanceCollector::Referenced(const ZipEntryInfo& picture) { At(picture); }

void ProvenanceCollector::Sheet(const ZipEntryInfo& picture, const std::string& name) {
    std::vector<std::string>& sheets = At(picture).sheets;
    // Searched rather than sorted, so sheets keep the order in which they were met.
    if (std::find(sheets.begin(), sheets.end(), name) == sheets.end()) sheets.push_back(name);
}

PictureProvenance ProvenanceCollector::Provenance(const Found& found) {
    PictureProvenance provenance;
    provenance.Slides = found.slides;
    SortUnique(provenance.Slides);
    provenance.Sheets = found.sheets;
    provenance.Pages = found.pages;
    SortUnique(provenance.Pages);
    provenance.Spine = found.spine;
    std::sort(provenance.Spine.begin(), provenance.Spine.end(),
              [](const SpinePlace& a, const SpinePlace& b) { return a.Position < b.Position; });
    // Compares positions only, so of several places at one position a single one survives; the
    // sort before it brings them together.
    provenance.Spine.erase(std::unique(provenance.Spine.begin(), provenance.Spine.end(),
                                       [](const SpinePlace& a, const SpinePlace& b) { return a.Position == b.Position; }),
                           provenance.Spine.end());
    // Indexed by bit number, so the order must match WordPart: parts == 5 gives "body" and
    // "footer".
    static const char* const kPartNames[] = {"body", "header", "footer", "footnotes", "endnotes", "comments"};
    for (unsigned part = 0; part < 6; ++part)
        if (found.parts & (1u << part)) provenance.Parts.push_back(kPartNames[part]);
    provenance.Used = true;
    return provenance;
}

}  // namespace glimmer
