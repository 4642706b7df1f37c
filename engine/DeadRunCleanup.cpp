#include "DeadRunCleanup.h"

#include <set>
#include <string>

#include "DeadRunLeftovers.h"
#include "OutputPlacement.h"
#include "WorkFolder.h"

namespace glimmer {

void DeadRunSweep::Before(const ExtractionJob& job) {
    static const std::string kRoot = "/";
    if (!workFoldersDone_) {
        removed_.WorkFolders = RemoveDeadWorkFolders();
        workFoldersDone_ = true;
    }
    const std::string folder = DestinationFolder(job);
    // "" is the root, as the engine reads an output folder.
    const std::string& scan = folder.empty() ? kRoot : folder;
    // A folder per document is met once; prefixed names meet a few folders
    // again and again.
    if (scanned_.size() >= 4096) scanned_.clear();
    if (scanned_.insert(scan).second) removed_.PartFiles += RemoveDeadPartFiles(scan);
}

RemovedLeftovers RemoveDeadRunLeftovers(const JobList& jobs) {
    DeadRunSweep sweep;
    for (const ExtractionJob& job : jobs.jobs()) sweep.Before(job);
    // Work folders are looked at even for an empty list.
    if (jobs.empty()) return RemovedLeftovers{0, RemoveDeadWorkFolders()};
    return sweep.Removed();
}

}  // namespace glimmer
