#pragma once
// Where a job's pictures go and what they are called, the result texts, and
// the two ways a job ends: the finishing step and the error path.

#include <cstdint>
#include <string>
#include <vector>

#include "ExtractionJob.h"

namespace glimmer {

// OutputFolder, or OutputFolder + "/" + GetBaseName(BaseName) with a folder
// per document (OutputFolder itself when that base name is empty).
std::string DestinationFolder(const ExtractionJob& job);

// The picture's own name with a folder per document; otherwise BaseName as
// it stands + "-" + the own name.
std::string ImageFileName(const ExtractionJob& job, const std::string& ownName);

// Where a picture of a document embedded in the job's document goes, given
// the names of the embedded parts from the outermost in: with a folder per
// document, a subfolder per part below the destination and the own name;
// otherwise the destination, and the parts' names in the prefix
// (BaseName-part-...-ownName).
struct PictureTarget {
    std::string Folder;
    std::string FileName;
};
PictureTarget EmbeddedPictureTarget(const ExtractionJob& job, const std::string& destination,
                                    const std::vector<std::string>& partNames, const std::string& ownName);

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
