#pragma once
// Keeps the pictures of different documents apart when they share an output
// folder: a document whose saved names would meet another's gets a base name
// of its own, "report (2).docx", before the run starts, and with a folder per
// document it keeps the folder it had in an earlier run. The batch job
// builder applies it, so the wizard's batch and the command line name alike.

#include <cstddef>
#include <memory>

#include "ExtractionJob.h"
#include "OriginAttribute.h"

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
// With a folder per document, what is already on disk counts too, judged by
// the origin (OriginAttribute.h) of a few regular files directly in each
// candidate folder (at most 16 files among its first 64 entries; no link is
// followed) or, when it holds no file at all, in up to 7 folders below it,
// breadth first, up to the first that holds files (a comic that keeps its
// chapters' folders has its pictures there). Among the candidates that no
// document of the run holds, the first whose files are all this document's
// wins; else the first holding this document's among others' (an older
// version mixed them); else the first holding nothing of known origin
// (nothing, a user's own files, a file system without user attributes). A
// folder holding only other documents' pictures is taken. The candidates are
// looked at up to the first name where nothing is. Prefixed names do not look
// at the disk: placement keeps another document's files apart by name.
//
// Documents that write beside themselves cannot share a file name, so only
// a folder per document (report.docx and report.odt both claiming
// "report") gives them a new one. origins reads the files' origins; null
// reads their extended attributes.
void MakeBaseNamesDistinct(JobList& jobs, const OriginAttributes* origins = nullptr);

// The same rule for a list that is read twice rather than held: first every
// job as built (Count, in list order), then Seal, then every job again in
// the same order (Name), which gives it its base name. What is kept is a
// 64-bit digest of each claim and a byte of its state: 9 bytes a document.
// Two claims whose digests meet by chance count as one (the later document
// is numbered); that is the only way the names can differ from holding
// every claim, and it gives the same names on every run of the same list.
class BaseNameClaims {
public:
    explicit BaseNameClaims(const OriginAttributes* origins = nullptr);
    ~BaseNameClaims();
    BaseNameClaims(const BaseNameClaims&) = delete;
    BaseNameClaims& operator=(const BaseNameClaims&) = delete;

    // Reserves room for the claims to come (optional).
    void Expect(std::size_t documents);
    void Count(const ExtractionJob& job);
    void Seal();
    void Name(ExtractionJob& job);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace glimmer
