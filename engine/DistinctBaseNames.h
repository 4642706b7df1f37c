#pragma once
// Keeps the pictures of different documents apart when they share an output
// folder: a document whose saved names would meet another's gets a base name
// of its own, "report (2).docx", before the run starts. The batch job
// builder applies it, so the wizard's batch and the command line name alike.

#include "ExtractionJob.h"

namespace glimmer {

// Within each output folder, what a document claims is the prefix of its
// picture names or, with a folder per document, its folder, both as
// placement spells them (DocumentFolderName, PicturePrefix: a name such as
// ".." is escaped there, never used as it stands). Claims compare exactly,
// as Linux compares file names; output folders compare after their spelling
// is made canonical, so "/out/", "/out" and a link to it are one folder.
// Every document whose claim is the first of its kind keeps its base name;
// each later one, in list order, takes the first "stem (N).suffix"
// (N = 2, 3, ...) whose claim nobody holds. Because the list order decides,
// the names do not depend on how many jobs run at once, and a second call
// changes nothing.
//
// Documents that write beside themselves cannot share a file name, so only
// a folder per document (report.docx and report.odt both claiming
// "report") gives them a new one.
void MakeBaseNamesDistinct(JobList& jobs);

}  // namespace glimmer
