#include "HelpRoute.h"

#include <filesystem>

#include "AtomicFile.h"
#include "ConverterCommandLines.h"
#include "DocumentKinds.h"
#include "FolderLister.h"
#include "ListEmu.h"
#include "OutputPlacement.h"
#include "PathHelpers.h"

namespace glimmer {

void HelpRoute::Harvest(JobContext& context) const {
    ExtractionJob& job = context.job;
    const std::string unpacking = context.JobWorkFolder() + "/glmrtmp";
    if (!FolderExists(unpacking) && !FileExists(unpacking)) CreateFolderTree(unpacking);
    context.RunTool(HhDecompileCommand(context.options.AppFolder, unpacking, job.DocumentPath));

    ListEmu found;
    RecursiveGetFolderContent(unpacking, found, true, false, true);
    NameAllocator names;
    for (std::int32_t i = 0; i < found.ListCount(); ++i) {
        const std::string& path = found.List(i);
        if (!IsHelpPictureName(path)) continue;
        std::string destination = DestinationFolder(job);
        if (!FolderExists(destination) && !FileExists(destination)) CreateFolderTree(destination);
        std::string target = names.Claim(destination, ImageFileName(job, GetFileName(path)));
        // The job's own final name is replaced, as a second run into the same
        // folder finds it; a picture that cannot be moved is left behind.
        try {
            MoveFileReplacing(path, target);
        } catch (const std::system_error&) {
            continue;
        }
        ++job.ImageCount;
        job.WrittenFiles.push_back(target);
    }
    std::filesystem::remove_all(unpacking);
}

}  // namespace glimmer
