#pragma once
// The parts of the JSON reports: a document, the totals. Text fields that
// are not valid UTF-8 get a "<key>_bytes" sibling (see JsonText.h).

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ExtractionJob.h"
#include "RunSummary.h"

namespace glimmer::cli {

// Raised when a key changes its meaning or goes away; new keys keep it.
// 2: the totals' "errors" became "program_errors" (it never counted damaged,
// encrypted or other documents not read in full: "not_read_in_full" does).
inline constexpr int kJsonReportSchema = 2;

// One document as the reports give it: the --json documents' items, the
// --json-lines and journal records.
nlohmann::ordered_json DocumentJson(const ExtractionJob& job);

// What a run adds up, one document at a time.
class ReportTotals {
public:
    void Add(const ExtractionJob& job);
    // A document a resumed run left out: the journal says it ended before.
    void Skip() { ++skipped_; }
    const RunTally& Tally() const { return tally_; }
    std::int64_t NotReadInFull() const { return notReadInFull_; }
    std::int64_t Skipped() const { return skipped_; }
    std::int64_t Statuses(JobStatus status) const {
        const auto it = statuses_.find(status);
        return it == statuses_.end() ? 0 : it->second;
    }
    const std::map<LeftOutReason, int>& LeftOut() const { return leftOut_; }
    // "totals": documents, images, documents_with_images, not_read_in_full,
    // program_errors, statuses (per status that occurs), left_out (per
    // reason that occurs), skipped.
    nlohmann::ordered_json Json() const;
    // "3 of 30 documents could not be read in full."; "" when all were.
    std::string NotReadInFullText() const;

private:
    RunTally tally_;
    std::map<JobStatus, std::int64_t> statuses_;
    std::map<LeftOutReason, int> leftOut_;
    std::int64_t notReadInFull_ = 0;
    std::int64_t skipped_ = 0;
};

}  // namespace glimmer::cli
