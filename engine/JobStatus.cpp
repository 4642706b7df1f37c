/*
 * Translates between job statuses and their report names by searching one table in either
 * direction, so both ways agree.
 */
#include "JobStatus.h"

#include <array>
#include <utility>

namespace glimmer {

namespace {
// The size must match the rows: a spare element would be value-initialised to Ok with an empty
// name.
constexpr std::array<std::pair<JobStatus, std::string_view>, 9> kNames = {{
    {JobStatus::Ok, "ok"},
    {JobStatus::NoPictures, "no-pictures"},
    {JobStatus::Partial, "partial"},
    {JobStatus::Damaged, "damaged"},
    {JobStatus::Unreadable, "unreadable"},
    {JobStatus::Unsupported, "unsupported"},
    {JobStatus::Encrypted, "encrypted"},
    {JobStatus::Failed, "failed"},
    {JobStatus::Stopped, "stopped"},
}};
}  // namespace

std::string_view JobStatusName(JobStatus status) {
    for (const auto& [value, name] : kNames)
        if (value == status) return name;
    return "failed";
}

std::optional<JobStatus> JobStatusFromName(std::string_view name) {
    for (const auto& [value, text] : kNames)
        if (text == name) return value;
    // Matching is exact, so "OK" is not recognised.
    return std::nullopt;
}

}  // namespace glimmer
