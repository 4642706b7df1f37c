#pragma once
// What a run says when it is over: the headline, the log line of every
// document, and which links the finished page offers.

#include <cstdint>
#include <string>
#include <vector>

#include "ExtractionJob.h"

namespace glimmer {

struct RunSummary {
    std::string Headline;
    std::vector<std::string> LogLines;  // "[" + PrintableName(BaseName) + "] " + ResultMessage, in list order
    bool ShowLogLink = false;           // a run of several documents
    bool ShowDestinationLink = false;   // one document, not in batch mode, pictures written, no failure
    std::int64_t ImageTotal = 0;
    std::int64_t DocumentsWithImages = 0;
    std::int64_t ErrorCount = 0;
};

// The counts of a run that the headline is made of, added up one job at a
// time, so that a run need not keep its jobs to say how it went.
class RunTally {
public:
    void Add(const ExtractionJob& job);
    std::int64_t Documents() const { return documents_; }
    std::int64_t ImageTotal() const { return imageTotal_; }
    std::int64_t DocumentsWithImages() const { return documentsWithImages_; }
    std::int64_t ErrorCount() const { return errorCount_; }
    // As SummarizeRun gives it.
    std::string Headline() const;

private:
    std::int64_t documents_ = 0;
    std::int64_t imageTotal_ = 0;
    std::int64_t documentsWithImages_ = 0;
    std::int64_t errorCount_ = 0;
    std::string onlyMessage_;  // the first job's, the headline of a run of one
};

// For one job the headline is its ResultMessage; for several it is
// "N images extracted from M documents!" or "No images extracted...", with
// " K errors occurred..." added when any failed.
RunSummary SummarizeRun(const JobList& jobs, bool batchMode);

// The log lines joined with the given line end after every line.
std::string JoinLogLines(const RunSummary& summary, const std::string& lineEnd = "\r\n");

}  // namespace glimmer
