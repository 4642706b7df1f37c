/*
 * Walks the job list once, feeding each job to a RunTally and writing its log line, then copies
 * the tally's counts and headline into the summary. At most one of the two links is offered, since
 * each depends on a different job count.
 */
#include "RunSummary.h"

#include "PrintableName.h"

namespace glimmer {

void RunTally::Add(const ExtractionJob& job) {
    // Must come before documents_ is raised, or the first message would never be kept.
    if (documents_ == 0) onlyMessage_ = job.ResultMessage;
    ++documents_;
    imageTotal_ += job.ImageCount;
    if (job.ImageCount > 0) ++documentsWithImages_;
    if (job.HasError) ++errorCount_;
}

std::string RunTally::Headline() const {
    // Image counts of 4, 0 and 2 with one failure give "6 images extracted from 2 documents! 1
    // errors occurred..."; an empty tally gives "No images extracted...".
    if (documents_ == 1) return onlyMessage_;
    std::string headline = documentsWithImages_ > 0 ? std::to_string(imageTotal_) + " images extracted from " +
                                                          std::to_string(documentsWithImages_) + " documents!"
                                                    : std::string("No images extracted...");
    if (errorCount_ > 0) headline += " " + std::to_string(errorCount_) + " errors occurred...";
    return headline;
}

RunSummary SummarizeRun(const JobList& jobs, bool batchMode) {
    RunSummary summary;
    RunTally tally;
    for (const ExtractionJob& job : jobs.jobs()) {
        tally.Add(job);
        // The log is read on screen: a name with control characters is shown quoted.
        summary.LogLines.push_back("[" + PrintableName(job.BaseName) + "] " + job.ResultMessage);
    }
    summary.ImageTotal = tally.ImageTotal();
    summary.DocumentsWithImages = tally.DocumentsWithImages();
    summary.ErrorCount = tally.ErrorCount();
    summary.Headline = tally.Headline();
    if (jobs.Count() == 1) {
        const ExtractionJob& job = jobs.at(1);
        summary.ShowDestinationLink = !batchMode && job.ImageCount > 0 && !job.HasError;
        return summary;
    }
    // False for an empty list, which therefore gets neither link.
    summary.ShowLogLink = jobs.Count() > 1;
    return summary;
}

std::string JoinLogLines(const RunSummary& summary, const std::string& lineEnd) {
    std::string text;
    for (const std::string& line : summary.LogLines) text += line + lineEnd;
    return text;
}

}  // namespace glimmer
