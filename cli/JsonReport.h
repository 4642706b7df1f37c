#pragma once
// The --json report: one object with every document, the totals and the headline.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ExtractionJob.h"
#include "RunSummary.h"

namespace glimmer::cli {

nlohmann::ordered_json BuildJsonReport(const JobList& jobs, const RunSummary& summary);

}  // namespace glimmer::cli
