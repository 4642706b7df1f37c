#pragma once
// Keeps the pictures of different documents apart when they share an output
// folder: a document whose saved names would meet another's gets a base name
// of its own, "report (2).docx", before the run starts.

#include "ExtractionJob.h"

namespace glimmer::cli {

// Within each output folder, what a document claims is its base name
// (the prefix of its picture names) or, with a folder per document, its
// folder (the base name without its suffix). Compared exactly, as Linux
// compares file names. Every document whose claim is the first of its kind
// keeps its base name; each later one, in list order, takes the first
// "stem (N).suffix" (N = 2, 3, ...) whose claim nobody holds. Because the
// list order decides, the names do not depend on how many jobs run at once.
//
// Documents that write beside themselves cannot share a file name, so only
// a folder per document (report.docx and report.odt both claiming
// "report") gives them a new one. A name with no folder name (".notes" with
// a folder per document) is left alone: the engine writes its pictures into
// the output folder itself, and no counter changes that.
void MakeBaseNamesDistinct(JobList& jobs);

}  // namespace glimmer::cli
