/*
 * Words and lays out what is said about pictures: the table of a listed document, where a picture
 * is shown, and why one was left out. ListingText makes all rows as text first, measures the
 * columns over them and then pads. ProvenanceText, LeftOutText and LeftOutTail also serve the log
 * of a real run, so a change of wording shows in both.
 */
#include "PictureListing.h"

#include <algorithm>
#include <array>

#include "OrderedLog.h"
#include "PictureFilter.h"
#include "ShownName.h"

namespace glimmer::cli {

namespace {

// Joins with commas and no blanks, as in "2,5"; strings go in as they are, numbers through
// to_string.
template <typename T>
std::string Joined(const std::vector<T>& items) {
    std::string text;
    for (const T& item : items) {
        if (!text.empty()) text += ',';
        if constexpr (std::is_same_v<T, std::string>)
            text += item;
        else
            text += std::to_string(item);
    }
    return text;
}

// Columns line up by characters, not bytes: names are UTF-8.
std::size_t Width(const std::string& text) {
    // Counts the bytes that do not continue a UTF-8 character, those whose top two bits are not
    // 10. "é" is C3 A9: C3 counts, A9 does not, so its width is 1.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The cells of PictureRow, the header row in ListingText and kBytesColumn must agree on the order
// of the columns; NOTE has to stay last.
constexpr std::size_t kColumns = 7;
using Row = std::array<std::string, kColumns>;

// Unknown values become "-", so that a cell is not blank; the note alone may be empty, which is
// how ListingText knows to drop it. Names are quoted here, before the widths are measured.
Row PictureRow(const WrittenPicture& picture, const std::string& note, bool onTerminal) {
    const std::string source = SourceText(picture.Source);
    return Row{ShownName(picture.Path, onTerminal),
               source.empty() ? "-" : ShownName(source, onTerminal),
               std::to_string(picture.Bytes),
               picture.MediaType.empty() ? "-" : picture.MediaType,
               picture.Pixels ? std::to_string(picture.Pixels->Width) + "x" + std::to_string(picture.Pixels->Height)
                              : "-",
               ShownName(ProvenanceText(picture.Provenance), onTerminal),
               ShownName(note, onTerminal)};
}

}  // namespace

std::string ListedResultText(std::int64_t imageCount) {
    if (imageCount == 0) return "No images to extract...";
    if (imageCount == 1) return "1 image to extract";
    return std::to_string(imageCount) + " images to extract";
}

std::string ListedHeadline(const RunTally& tally) {
    const std::string tail = "; nothing was written";
    // A single document keeps its own headline, so the plural wording below is for runs of several
    // or none.
    if (tally.Documents() == 1) return tally.Headline() + tail;
    if (tally.DocumentsWithImages() == 0) return "No images to extract" + tail;
    return std::to_string(tally.ImageTotal()) + " images to extract from " + std::to_string(tally.DocumentsWithImages()) +
           " documents" + tail;
}

// Collects the known places in a fixed order, each kind with its own label except Parts, which
// stand alone, and joins them with "; ". PictureLine in the log compares the result with "-" to
// leave out its brackets, so that value must stay the same in both.
std::string ProvenanceText(const PictureProvenance& provenance) {
    std::vector<std::string> parts;
    if (!provenance.Slides.empty()) parts.push_back("slides " + Joined(provenance.Slides));
    if (!provenance.Sheets.empty()) parts.push_back("sheets " + Joined(provenance.Sheets));
    if (!provenance.Pages.empty()) parts.push_back("pages " + Joined(provenance.Pages));
    if (!provenance.Spine.empty()) {
        std::vector<std::string> places;
        // Position 3 with Href ch1.xhtml reads "3:ch1.xhtml".
        for (const SpinePlace& place : provenance.Spine) places.push_back(std::to_string(place.Position) + ":" + place.Href);
        parts.push_back("spine " + Joined(places));
    }
    if (!provenance.Parts.empty()) parts.push_back(Joined(provenance.Parts));
    if (provenance.Used == false) parts.push_back("unused");
    if (!provenance.Inside.empty()) {
        std::string chain;
        // Containers are chained in the order stored: a and b give "inside a > b".
        for (const std::string& part : provenance.Inside) chain += (chain.empty() ? "" : " > ") + part;
        parts.push_back("inside " + chain);
    }
    if (parts.empty()) return "-";
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

std::string LeftOutText(const LeftOutPicture& picture) {
    switch (picture.Why) {
        case LeftOutReason::MediaType: return "left out: not of --types";
        case LeftOutReason::Size: return "left out: smaller than --min-size";
        case LeftOutReason::Pixels: return "left out: smaller than --min-pixels";
        case LeftOutReason::Duplicate: return "left out: duplicate of " + picture.DuplicateOf;
    }
    // Reached only by a value that is none of the cases above.
    return "left out";
}

std::string ListingText(const ExtractionJob& job, bool onTerminal) {
    // A document not read in full says its status and why, as in a run.
    const std::string trouble = TroubleLine(job, onTerminal);
    std::string text = '[' + ShownName(job.BaseName, onTerminal) + "] " + (trouble.empty() ? job.ResultMessage : trouble) +
                       LeftOutTail(job) + '\n';
    if (job.Pictures.empty() && job.LeftOut.empty()) return text;
    // With nothing left out the NOTE title is empty too, so the header row loses that column like
    // the others.
    std::vector<Row> rows = {Row{"NAME", "SOURCE", "BYTES", "TYPE", "PIXELS", "WHERE", job.LeftOut.empty() ? "" : "NOTE"}};
    for (const WrittenPicture& picture : job.Pictures) rows.push_back(PictureRow(picture, "", onTerminal));
    for (const LeftOutPicture& left : job.LeftOut) rows.push_back(PictureRow(left.Picture, LeftOutText(left), onTerminal));
    std::array<std::size_t, kColumns> widths{};
    // The header row is measured as well, so a column is at least as wide as its title.
    for (const Row& row : rows)
        for (std::size_t c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], Width(row[c]));
    constexpr std::size_t kBytesColumn = 2;
    for (const Row& row : rows) {
        std::string line;
        // The note is the last column and only left-out pictures have one.
        const std::size_t columns = row[kColumns - 1].empty() ? kColumns - 1 : kColumns;
        for (std::size_t c = 0; c < columns; ++c) {
            // Cannot go below zero, as widths[c] is the largest width in the column. In a BYTES
            // column 5 wide, 3393 gets one blank before it.
            const std::string pad(widths[c] - Width(row[c]), ' ');
            line += "  ";
            if (c == kBytesColumn)
                line += pad + row[c];  // numbers right-aligned
            else
                line += c + 1 < columns ? row[c] + pad : row[c];
        }
        text += line + '\n';
    }
    return text;
}

std::map<LeftOutReason, int> LeftOutCounts(const std::vector<LeftOutPicture>& leftOut) {
    std::map<LeftOutReason, int> counts;
    // A reason not yet in the map starts at 0, so the result holds only reasons that occur.
    for (const LeftOutPicture& picture : leftOut) ++counts[picture.Why];
    return counts;
}

std::string LeftOutTail(const ExtractionJob& job) {
    return job.LeftOut.empty() ? std::string() : " (" + std::to_string(job.LeftOut.size()) + " left out)";
}

std::string LeftOutSummaryLine(const std::map<LeftOutReason, int>& counts) {
    int total = 0;
    for (const auto& [why, count] : counts) total += count;
    if (total == 0) return {};
    std::string text;
    // The reasons come in the order of the LeftOutReason values, because the map is sorted by key.
    for (const auto& [why, count] : counts)
        text += (text.empty() ? "" : ", ") + std::string(LeftOutReasonName(why)) + ": " + std::to_string(count);
    return std::to_string(total) + (total == 1 ? " picture" : " pictures") + " left out (" + text + ")\n";
}

}  // namespace glimmer::cli
