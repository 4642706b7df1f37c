#pragma once
// Where a job's pictures go and what they are called, the result texts, and
// the two ways a job ends: the finishing step and the error path.

#include <cstdint>
#include <set>
#include <string>

#include "ExtractionJob.h"

namespace glimmer {

// OutputFolder, or OutputFolder + "/" + GetBaseName(BaseName) with a folder
// per document (OutputFolder itself when that base name is empty).
std::string DestinationFolder(const ExtractionJob& job);

// The picture's own name with a folder per document; otherwise BaseName as
// it stands + "-" + the own name.
std::string ImageFileName(const ExtractionJob& job, const std::string& ownName);

// "No images to extract...", "1 image extracted!", "N images extracted!".
std::string ResultText(std::int64_t imageCount);
inline constexpr const char* kProgramErrorText = "A program error occurred...";

// The finishing step: the result text for the job's count.
void FinishJob(ExtractionJob& job);
// The error path: the error text and HasError; the count and files stay.
void FailJob(ExtractionJob& job, const std::string& detail);
// Adds a note to the job once (the same line is not repeated).
void AddNote(ExtractionJob& job, const std::string& note);

// The collision policy of one job. A final name that an earlier picture of
// the same job took gets a counter before its extension (001.jpg, 001-2.jpg,
// 001-3.jpg ...), skipping every name the job has taken. Names the job has
// not taken are used as they are, replacing a file of a former run: a second
// run into the same folder gives the same names.
class NameAllocator {
public:
    // Returns the full path the next picture of this name is written to.
    std::string Claim(const std::string& folder, const std::string& fileName);

private:
    std::set<std::string> taken_;
};

}  // namespace glimmer
