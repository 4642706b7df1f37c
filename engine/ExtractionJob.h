#pragma once
// One document to process, where and how its pictures are saved, and, once
// processed, the outcome. The job list is the only channel between a front
// end and the engine: the engine reads the inputs and writes the outcome back
// into the same record.

#include <cstdint>
#include <string>
#include <vector>

namespace glimmer {

struct ExtractionJob {
    // Inputs.
    std::string DocumentPath;   // the engine replaces it by a converted document while processing
    std::string OutputFolder;   // may end with '/'; the engine drops one trailing '/'
    std::string BaseName;       // prefix of saved names, source of the per-document folder
    int FolderPerDocument = 0;  // 1: a folder per document; 0: prefixed names in OutputFolder

    // Outcome.
    std::string ResultMessage;
    std::int64_t ImageCount = 0;
    bool HasError = false;

    // Beyond the window's needs: what the command line reports.
    std::vector<std::string> WrittenFiles;  // full paths of the pictures written, in order
    std::string ErrorDetail;                // why the error path ran (not shown by the wizard)
    bool PasswordRequested = false;         // the archive held encrypted pictures
    // Why a document may have given fewer pictures than it holds, without
    // that being a failure of the job: a converter or tool that refused the
    // file, a file that is no readable archive. One line each.
    std::vector<std::string> Notes;
};

// The jobs of one run, numbered from 1 as the window and the runner count them.
class JobList {
public:
    JobList() = default;
    explicit JobList(std::vector<ExtractionJob> jobs, int currentJobIndex)
        : jobs_(std::move(jobs)), CurrentJobIndex(currentJobIndex) {}

    int Count() const { return static_cast<int>(jobs_.size()); }
    bool empty() const { return jobs_.empty(); }
    // 1-based, as CurrentJobIndex; throws std::out_of_range outside 1..Count().
    ExtractionJob& at(int index) { return jobs_.at(static_cast<std::size_t>(index - 1)); }
    const ExtractionJob& at(int index) const { return jobs_.at(static_cast<std::size_t>(index - 1)); }
    std::vector<ExtractionJob>& jobs() { return jobs_; }
    const std::vector<ExtractionJob>& jobs() const { return jobs_; }

private:
    std::vector<ExtractionJob> jobs_;

public:
    // The job the engine is to process: 1 after a single-document list is
    // built, -1 (none) after a batch list is built, until the runner sets it.
    int CurrentJobIndex = -1;
};

// The single-document page's rules: one job from the page's four values.
// txtBasename is the document's file name without its extension.
JobList BuildSingleDocumentJobList(const std::string& txtInput, const std::string& txtOutput,
                                   const std::string& txtBasename, int chkCreateFolders);

// The batch page's rules: one job per document, in list order. With
// optBatchOutput 0 each document's own folder (with its trailing '/') is the
// output folder; with 1, txtBatchOutput. BaseName is the file name with its
// extension, as the batch list shows it.
JobList BuildBatchJobList(const std::vector<std::string>& documentPaths, int optBatchOutput,
                          const std::string& txtBatchOutput, int chkBatchCreateFolders);

}  // namespace glimmer
