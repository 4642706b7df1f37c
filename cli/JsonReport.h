#pragma once
// The --json report: one object with every document, the totals and the headline.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ExtractionJob.h"
#include "RunSummary.h"

namespace glimmer::cli {

// originalPaths[i] is the document the user named for job i+1 (the engine
// replaces DocumentPath of converted documents while processing).
nlohmann::ordered_json BuildJsonReport(const JobList& jobs, const std::vector<std::string>& originalPaths,
                                       const RunSummary& summary);

}  // namespace glimmer::cli
