#include "DeadRunCleanup.h"

#include <set>
#include <string>

#include "DeadRunLeftovers.h"
#include "OutputPlacement.h"
#include "WorkFolder.h"

namespace glimmer {

RemovedLeftovers RemoveDeadRunLeftovers(const JobList& jobs) {
    static const std::string kRoot = "/";
    RemovedLeftovers removed;
    std::set<std::string> scanned;
    for (const ExtractionJob& job : jobs.jobs()) {
        const std::string folder = DestinationFolder(job);
        // "" is the root, as the engine reads an output folder.
        const std::string& scan = folder.empty() ? kRoot : folder;
        if (scanned.insert(scan).second) removed.PartFiles += RemoveDeadPartFiles(scan);
    }
    removed.WorkFolders = RemoveDeadWorkFolders();
    return removed;
}

}  // namespace glimmer
