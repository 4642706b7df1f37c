/*
 * Turns a job's settings into folders and file names, and writes its outcome back into it. With
 * FolderPerDocument at 1 the document's name becomes a folder and pictures keep their own names;
 * with other values it becomes a prefix in the shared output folder. The placing functions test
 * that same value, so they must change together.
 */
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

// For the parts "a" and "b" and the picture "001.jpg" of base name "report", this gives
// destination/a/b and "001.jpg", or destination and "report-a-b-001.jpg".
PictureTarget EmbeddedPictureTarget(const ExtractionJob& job, const std::string& destination,
                                    const std::vector<std::string>& partNames, const std::string& ownName) {
    PictureTarget target{destination, ownName};
    if (job.FolderPerDocument == 1) {
        for (const std::string& name : partNames) target.Folder = JoinPath(target.Folder, name);
        return target;
    }
    std::string prefix;
    for (const std::string& name : partNames) prefix += name + "-";
    target.FileName = ImageFileName(job, prefix + ownName);
    return target;
}

std::string ResultText(std::int64_t imageCount) {
    if (imageCount == 0) return "No images to extract...";
    if (imageCount == 1) return "1 image extracted!";
    return std::to_string(imageCount) + " images extracted!";
}

// Overwrites ResultMessage without looking at HasError, so calling it after FailJob would replace
// the error text.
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
