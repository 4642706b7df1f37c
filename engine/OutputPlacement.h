#pragma once
// Where a job's pictures go and what they are called, the result texts, and
// the two ways a job ends: the finishing step and the error path.

#include <cstdint>
#include <string>
#include <vector>

#include "ExtractionJob.h"

namespace glimmer {

struct DocumentKind;

// A name that names no file of its own, ".", ".." or empty, is never a
// folder or a prefix: as a folder it would be the output folder itself or
// its parent, and as a prefix it would hide the pictures (".-image1.png")
// or give them none. Such a name is escaped, not numbered, so that it still
// says which document it came from: its leading dots are written "%2E" (as a
// URL spells a dot that must not act as one), so ".." gives "%2E%2E"; an
// empty one takes the whole base name or, when that is empty too, the
// document's file name, escaped alike (".notes", whose folder name is empty,
// gives "%2Enotes"). A '/' is written "%2F" wherever it stands: a name never
// reaches another folder.

// The folder of a document's pictures below OutputFolder: GetBaseName of
// the base name ("report.docx" gives "report"), escaped as above.
std::string DocumentFolderName(const std::string& baseName, const std::string& documentPath);
// What precedes "-" in prefixed picture names: the base name as it stands,
// escaped as above.
std::string PicturePrefix(const std::string& baseName, const std::string& documentPath);

// OutputFolder, or OutputFolder + "/" + DocumentFolderName with a folder per
// document: always the output folder or a folder right below it.
std::string DestinationFolder(const ExtractionJob& job);

// The picture's own name with a folder per document; otherwise
// PicturePrefix + "-" + the own name.
std::string ImageFileName(const ExtractionJob& job, const std::string& ownName);

// Where a picture of a document embedded in the job's document goes, given
// the names of the embedded parts from the outermost in: with a folder per
// document, a subfolder per part below the destination and the own name;
// otherwise the destination, and the parts' names in the prefix
// (PicturePrefix-part-...-ownName).
struct PictureTarget {
    std::string Folder;
    std::string FileName;
};
PictureTarget EmbeddedPictureTarget(const ExtractionJob& job, const std::string& destination,
                                    const std::vector<std::string>& partNames, const std::string& ownName);

// Keeping an archive's folders (--keep-folders): only the kinds whose
// folders their author chose, the comic-book archives (cbz, cbr, cb7, cbt,
// chapters and volumes); an Office, OpenDocument, EPUB or XPS package's
// folders (word/media/, Pictures/, OEBPS/images/) are the format's or its
// program's, not the user's, and its pictures stay where they are today.
bool KeepsEntryFolders(const DocumentKind* kind);

// The folders of an archive entry's directory ("ch1/extra" of
// "ch1/extra/001.jpg") as they are kept below the destination: every
// '/'-separated part that is a safe file name (SafeName.h), cut to what the
// file system takes; empty parts, "." and ".." are dropped, as unzip and tar
// drop them, so a leading '/' or a ".." never reaches past the destination
// ("/abs/x.jpg" keeps "abs", "a/../../b.jpg" keeps "a"). Past
// kMaxKeptFolderDepth folders the deeper ones are dropped: a hostile entry
// of thousands of levels makes no more than that.
inline constexpr std::size_t kMaxKeptFolderDepth = 32;
std::vector<std::string> KeptFolders(const std::string& directory);

// "No images to extract...", "1 image extracted!", "N images extracted!".
std::string ResultText(std::int64_t imageCount);
inline constexpr const char* kProgramErrorText = "A program error occurred...";

// The finishing step: the result text for the job's count.
void FinishJob(ExtractionJob& job);
// The error path: the error text, HasError and the status Failed; the count
// and files stay.
void FailJob(ExtractionJob& job, const std::string& detail);
// Adds a note to the job once (the same line is not repeated).
void AddNote(ExtractionJob& job, const std::string& note);

}  // namespace glimmer
