#pragma once
// How a job ended, for programs: the wizard shows the result texts, scripts
// read this code.

#include <optional>
#include <string_view>

namespace glimmer {

enum class JobStatus {
    Ok,           // every picture found was written (at least one)
    NoPictures,   // a readable document without pictures
    Partial,      // some pictures written, some lost (see the notes)
    Damaged,      // the document could not be read, nothing written
    Unreadable,   // the document could not be opened (permission, vanished)
    Unsupported,  // not a kind of document Glimmerdoc reads
    Encrypted,    // protected by a password, nothing written
    Failed,       // the output could not be written (or the program failed)
    Stopped,      // the run was stopped while this document was processed
};

// "ok", "no-pictures", "partial", ... as reports write them.
std::string_view JobStatusName(JobStatus status);
std::optional<JobStatus> JobStatusFromName(std::string_view name);

// Ok and NoPictures: the document was read in full.
inline bool IsCleanStatus(JobStatus status) {
    return status == JobStatus::Ok || status == JobStatus::NoPictures;
}

}  // namespace glimmer
