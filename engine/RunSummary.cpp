#include "RunSummary.h"

#include "PrintableName.h"

namespace glimmer {

RunSummary SummarizeRun(const JobList& jobs, bool batchMode) {
    RunSummary summary;
    for (const ExtractionJob& job : jobs.jobs()) {
        summary.ImageTotal += job.ImageCount;
        if (job.ImageCount > 0) ++summary.DocumentsWithImages;
        if (job.HasError) ++summary.ErrorCount;
        // The log is read on screen: a name with control characters is shown quoted.
        summary.LogLines.push_back("[" + PrintableName(job.BaseName) + "] " + job.ResultMessage);
    }
    if (jobs.Count() == 1) {
        const ExtractionJob& job = jobs.at(1);
        summary.Headline = job.ResultMessage;
        summary.ShowDestinationLink = !batchMode && job.ImageCount > 0 && !job.HasError;
        return summary;
    }
    summary.ShowLogLink = jobs.Count() > 1;
    if (summary.DocumentsWithImages > 0)
        summary.Headline = std::to_string(summary.ImageTotal) + " images extracted from " +
                           std::to_string(summary.DocumentsWithImages) + " documents!";
    else
        summary.Headline = "No images extracted...";
    if (summary.ErrorCount > 0)
        summary.Headline += " " + std::to_string(summary.ErrorCount) + " errors occurred...";
    return summary;
}

std::string JoinLogLines(const RunSummary& summary, const std::string& lineEnd) {
    std::string text;
    for (const std::string& line : summary.LogLines) text += line + lineEnd;
    return text;
}

}  // namespace glimmer
