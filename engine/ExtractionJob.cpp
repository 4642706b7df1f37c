/*
 * Turns the values picked on the single and batch pages into jobs the engine can run, and words a
 * picture's source for display. Batch jobs are first built one by one, each blind to the others,
 * and only the finished list is checked for clashing base names.
 */
#include "ExtractionJob.h"

#include "DistinctBaseNames.h"
#include "PathHelpers.h"

namespace glimmer {

std::string SourceText(const PictureSource& source) {
    // The first field set wins, in this order. The optionals are tested for presence, not value,
    // so an id of 0 still gives "object 0".
    if (!source.Entry.empty()) return source.Entry;
    if (source.ObjectId) return "object " + std::to_string(*source.ObjectId);
    if (source.StoreIndex) return "picture " + std::to_string(*source.StoreIndex);
    return {};
}

JobList BuildSingleDocumentJobList(const std::string& txtInput, const std::string& txtOutput,
                                   const std::string& txtBasename, int chkCreateFolders) {
    ExtractionJob job;
    job.DocumentPath = txtInput;
    job.OutputFolder = txtOutput;
    job.BaseName = txtBasename;
    job.FolderPerDocument = chkCreateFolders;
    return JobList({std::move(job)});
}

ExtractionJob BatchJobFor(const std::string& documentPath, int optBatchOutput, const std::string& txtBatchOutput,
                          int chkBatchCreateFolders) {
    ExtractionJob job;
    job.DocumentPath = documentPath;
    // Any value other than 1, not just 0, selects the document's own folder and leaves
    // txtBatchOutput unread.
    job.OutputFolder = optBatchOutput == 1 ? txtBatchOutput : GetParentFolder(documentPath);
    job.BaseName = GetDisplayName(documentPath);
    job.FolderPerDocument = chkBatchCreateFolders;
    return job;
}

JobList BuildBatchJobList(const std::vector<std::string>& documentPaths, int optBatchOutput,
                          const std::string& txtBatchOutput, int chkBatchCreateFolders,
                          std::shared_ptr<const OriginAttributes> origins) {
    std::vector<ExtractionJob> jobs;
    jobs.reserve(documentPaths.size());
    for (const std::string& path : documentPaths)
        jobs.push_back(BatchJobFor(path, optBatchOutput, txtBatchOutput, chkBatchCreateFolders));
    JobList list(std::move(jobs));
    // Needs the complete list, because a clash only shows between jobs.
    MakeBaseNamesDistinct(list, origins.get());
    return list;
}

}  // namespace glimmer
