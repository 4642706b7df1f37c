#include "OutputPlacement.h"

#include "PathHelpers.h"

namespace glimmer {

std::string DestinationFolder(const ExtractionJob& job) {
    if (job.FolderPerDocument != 1) return job.OutputFolder;
    std::string folder = GetBaseName(job.BaseName);
    // A base name such as ".notes" has no base: the pictures land in the
    // output folder itself.
    if (folder.empty()) return job.OutputFolder;
    return JoinPath(job.OutputFolder, folder);
}

std::string ImageFileName(const ExtractionJob& job, const std::string& ownName) {
    if (job.FolderPerDocument == 1) return ownName;
    return job.BaseName + "-" + ownName;
}

std::string ResultText(std::int64_t imageCount) {
    if (imageCount == 0) return "No images to extract...";
    if (imageCount == 1) return "1 image extracted!";
    return std::to_string(imageCount) + " images extracted!";
}

void FinishJob(ExtractionJob& job) { job.ResultMessage = ResultText(job.ImageCount); }

void FailJob(ExtractionJob& job, const std::string& detail) {
    job.ResultMessage = kProgramErrorText;
    job.HasError = true;
    job.Status = JobStatus::Failed;
    job.ErrorDetail = detail;
}

void AddNote(ExtractionJob& job, const std::string& note) {
    for (const std::string& existing : job.Notes)
        if (existing == note) return;
    job.Notes.push_back(note);
}

}  // namespace glimmer
