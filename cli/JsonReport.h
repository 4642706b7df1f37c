#pragma once
// The --json report: one object with the schema version, every document, the
// paths that named nothing, the totals and the headline. Text fields that are
// not valid UTF-8 get a "<key>_bytes" sibling (see JsonText.h).

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ExtractionJob.h"
#include "RunSummary.h"

namespace glimmer::cli {

// Raised when a key changes its meaning or goes away; new keys keep it.
inline constexpr int kJsonReportSchema = 1;

// missing: the paths of the command line that named nothing, as given;
// listOnly: the run only listed (the paths are the names a real run gives).
nlohmann::ordered_json BuildJsonReport(const JobList& jobs, const RunSummary& summary,
                                       const std::vector<std::string>& missing, bool listOnly = false);

}  // namespace glimmer::cli
