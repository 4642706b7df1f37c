#include "DistinctBaseNames.h"

#include <map>
#include <set>
#include <string>
#include <utility>

#include "PathHelpers.h"

namespace glimmer::cli {

namespace {

// The name in the output folder that the document's pictures live under.
std::string Claim(const ExtractionJob& job, const std::string& baseName) {
    return job.FolderPerDocument == 1 ? GetBaseName(baseName) : baseName;
}

// "report.docx" -> "report (2).docx"; a name without a suffix, or whose only
// dot is its first character, gets the counter at its end.
std::string Numbered(const std::string& baseName, int number) {
    const std::string counter = " (" + std::to_string(number) + ")";
    std::size_t dot = baseName.rfind('.');
    if (dot == std::string::npos || dot == 0) return baseName + counter;
    return baseName.substr(0, dot) + counter + baseName.substr(dot);
}

// The engine drops one trailing '/', so "/out/" and "/out" are one folder.
std::string FolderKey(std::string folder) {
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

void MakeBaseNamesDistinct(JobList& jobs) {
    std::map<std::string, std::set<std::string>> claimed;  // per output folder
    std::vector<ExtractionJob*> later;
    for (ExtractionJob& job : jobs.jobs())
        if (!claimed[FolderKey(job.OutputFolder)].insert(Claim(job, job.BaseName)).second)
            later.push_back(&job);
    for (ExtractionJob* job : later) {
        // A name such as ".notes" has no folder name: the engine puts its
        // pictures into the output folder itself, and no counter changes that.
        if (Claim(*job, job->BaseName).empty()) continue;
        std::set<std::string>& taken = claimed[FolderKey(job->OutputFolder)];
        for (int number = 2;; ++number) {
            std::string candidate = Numbered(job->BaseName, number);
            if (taken.insert(Claim(*job, candidate)).second) {
                job->BaseName = std::move(candidate);
                break;
            }
        }
    }
}

}  // namespace glimmer::cli
