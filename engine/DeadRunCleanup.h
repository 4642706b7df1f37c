#pragma once
// Before a run: what runs of ours that died at once left where this run
// works is removed (DeadRunLeftovers.h says what counts and what is kept).

#include <cstddef>
#include <set>
#include <string>

#include "ExtractionJob.h"

namespace glimmer {

struct RemovedLeftovers {
    std::size_t PartFiles = 0;    // half-written pictures
    std::size_t WorkFolders = 0;  // private work folders in the temporary folders
};

// Scans the folder each job writes its pictures into (DestinationFolder: the
// output folder, or the job's folder per document), each once, and the
// temporary folders. Folders that do not exist yet are skipped; nothing is
// created.
RemovedLeftovers RemoveDeadRunLeftovers(const JobList& jobs);

// The same for jobs that come one at a time: each job's folder is scanned
// before the job is handed on (a folder met again soon is not scanned
// twice), the temporary folders once, by the first.
class DeadRunSweep {
public:
    void Before(const ExtractionJob& job);
    const RemovedLeftovers& Removed() const { return removed_; }

private:
    RemovedLeftovers removed_;
    bool workFoldersDone_ = false;
    std::set<std::string> scanned_;
};

}  // namespace glimmer
