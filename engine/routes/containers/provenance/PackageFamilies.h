#pragma once
// Where pictures are shown, one reader per family of packages. Each reads
// only what names the places (relationships, manifests, the list of pages or
// slides) and tells the collector; a part it cannot read makes the
// collection incomplete, never an error.

#include <string>

#include "OpcRelationships.h"
#include "PackageIndex.h"
#include "ProvenanceCollector.h"

namespace glimmer {

// Office Open XML: slides of a presentation, sheets of a workbook, parts of a
// word-processing document, from the main part (the package's officeDocument
// target) and the relationships.
void ReadOfficeOpenXmlPlaces(const PackageIndex& package, const OpcRelationships& relationships,
                             const std::string& mainPart, ProvenanceCollector& places);

// XPS, OXPS: the page numbers across the document sequence, from each
// page's image sources (and the resource dictionaries it names).
void ReadXpsPlaces(const PackageIndex& package, const std::string& sequencePart, ProvenanceCollector& places);

// OpenDocument: the slides (draw:page) of a presentation, the sheets
// (table:table) of a spreadsheet, and what content.xml and styles.xml use.
void ReadOpenDocumentPlaces(const PackageIndex& package, ProvenanceCollector& places);

// EPUB: the spine position and file of every chapter that shows a picture,
// and the cover picture as used.
void ReadEpubPlaces(const PackageIndex& package, const ZipEntryInfo& container, ProvenanceCollector& places);

}  // namespace glimmer
