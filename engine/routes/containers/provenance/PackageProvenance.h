#pragma once
// Where each picture of a ZIP package is shown, read from the package's
// relationships and manifests before its pictures are taken; nothing is laid
// out or rendered.
//
// - Office Open XML: slides (presentation order), sheets (workbook order),
//   Word parts (body, header, footer, footnotes, endnotes, comments). A
//   relationship from a part to a picture counts as the part showing it,
//   whether or not the part's markup still names it. A picture only a slide
//   layout, master or notes page uses is used, on no slide.
// - XPS, OXPS: page numbers across the whole document sequence.
// - OpenDocument: slides of a presentation, sheets of a spreadsheet, pages of
//   a drawing.
// - EPUB: the spine position and file of each chapter that shows it.
// - used: true for a picture something references; false for one nothing
//   references (a package thumbnail, media left behind), said only when every
//   part that could reference it was read; unset otherwise.
// A part that is missing or not well-formed leaves what it would have told
// unknown; it is never an error of the document.

#include "ProvenanceCollector.h"
#include "ZipReader.h"

namespace glimmer {

// Picture entry path -> where it is shown; entries not in it: unknown.
PackageProvenance ReadPackageProvenance(ZipReader& zip);

// True for a package of our converters whose relationships tell where the
// converted document shows its pictures: its custom properties name
// kPlacesProperty (ConvertedPackage.h; doc2x and ppt2x set it when they could read the
// places). Any other package a converter wrote only carries the pictures.
bool ToldPicturePlaces(ZipReader& zip);

}  // namespace glimmer
