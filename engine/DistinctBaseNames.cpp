#include "DistinctBaseNames.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "OutputPlacement.h"

namespace glimmer {

namespace {

// The name in the output folder that the document's pictures live under.
std::string Claim(const ExtractionJob& job, const std::string& baseName) {
    return job.FolderPerDocument == 1 ? DocumentFolderName(baseName, job.DocumentPath)
                                      : PicturePrefix(baseName, job.DocumentPath);
}

// "report.docx" -> "report (2).docx"; a name without a suffix, or whose only
// dot is its first character, gets the counter at its end. Only a dot of the
// last part of the name counts, so the counter always lands in the claim.
std::string Numbered(const std::string& baseName, int number) {
    const std::string counter = " (" + std::to_string(number) + ")";
    const std::size_t slash = baseName.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = baseName.rfind('.');
    if (dot == std::string::npos || dot <= start) return baseName + counter;
    return baseName.substr(0, dot) + counter + baseName.substr(dot);
}

// One key per folder however it is spelled: a trailing '/', "a/./b", a
// link to it. A folder that does not exist yet keeps its normalised
// spelling. The root folder is "" to the engine and "/" here alike.
std::string FolderKey(const std::string& folder) {
    const std::filesystem::path spelled = folder.empty() ? std::filesystem::path("/") : std::filesystem::path(folder);
    std::error_code error;
    std::filesystem::path key = std::filesystem::weakly_canonical(spelled, error);
    if (error) key = spelled.lexically_normal();
    std::string text = key.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

void MakeBaseNamesDistinct(JobList& jobs) {
    std::map<std::string, std::set<std::string>> claimed;  // per output folder
    std::vector<std::pair<ExtractionJob*, std::set<std::string>*>> later;
    for (ExtractionJob& job : jobs.jobs()) {
        std::set<std::string>& taken = claimed[FolderKey(job.OutputFolder)];
        if (!taken.insert(Claim(job, job.BaseName)).second) later.emplace_back(&job, &taken);
    }
    // Placement never gives an empty claim and each number spells another
    // one, so a free name is always found.
    for (auto& [job, taken] : later) {
        for (int number = 2;; ++number) {
            std::string candidate = Numbered(job->BaseName, number);
            if (taken->insert(Claim(*job, candidate)).second) {
                job->BaseName = std::move(candidate);
                break;
            }
        }
    }
}

}  // namespace glimmer
