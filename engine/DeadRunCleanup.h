#pragma once
// Before a run: what runs of ours that died at once left where this run
// works is removed (DeadRunLeftovers.h says what counts and what is kept).

#include <cstddef>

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

}  // namespace glimmer
