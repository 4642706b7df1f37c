#pragma once
// What --list prints, and the words the command line uses for pictures left
// out by the filter.
//
// A listed document is its log line and a table, one row per picture, the
// pictures to be written first and those left out after them:
//
//   [report.docx] 1 image to extract (1 left out)
//     NAME                          SOURCE                  BYTES  TYPE        PIXELS   WHERE  NOTE
//     /out/report.docx-image1.jpeg  word/media/image1.jpeg   3393  image/jpeg  320x200  body
//     /out/report.docx-image2.png   word/media/image2.png    4056  image/png   120x120  body   left out: not of --types
//
// The NOTE column is there only when a picture was left out.

#include <map>
#include <string>
#include <vector>

#include "ExtractionJob.h"
#include "RunSummary.h"

namespace glimmer::cli {

// "No images to extract...", "1 image to extract", "N images to extract":
// the result of a document that was only listed.
std::string ListedResultText(std::int64_t imageCount);
// "N images to extract from M documents; nothing was written" (for one
// document its result text and the same tail).
std::string ListedHeadline(const RunTally& tally);

// The document's log line and its table; onTerminal: names are shown
// quoted when they hold control characters (see ShownName).
std::string ListingText(const ExtractionJob& job, bool onTerminal = false);

// Where the document shows the picture: "slides 2,5; unused", "-" when
// nothing is known.
std::string ProvenanceText(const PictureProvenance& provenance);
// Why a picture was left out: "left out: not of --types",
// "duplicate of /out/a.png", ...
std::string LeftOutText(const LeftOutPicture& picture);

std::map<LeftOutReason, int> LeftOutCounts(const std::vector<LeftOutPicture>& leftOut);
// " (2 left out)" when any, else "".
std::string LeftOutTail(const ExtractionJob& job);
// "3 pictures left out (type: 1, duplicate: 2)\n", or "" when none was.
std::string LeftOutSummaryLine(const std::map<LeftOutReason, int>& counts);

}  // namespace glimmer::cli
