#include "FlashRoute.h"

#include "ConverterCommandLines.h"
#include "OutputPlacement.h"
#include "PathHelpers.h"
#include "SwfListing.h"

namespace glimmer {

void FlashRoute::Harvest(JobContext& context) const {
    ExtractionJob& job = context.job;
    struct Pass {
        SwfPictureKind kind;
        const char* keyword;
        const char* suffix;
    };
    for (const Pass& pass : {Pass{SwfPictureKind::Png, "PNG", ".png"}, Pass{SwfPictureKind::Jpeg, "JPEG", ".jpg"}}) {
        ConsoleResult listing = context.RunTool(SwfListingCommand(context.options.AppFolder, job.DocumentPath));
        if (listing.status != 0) continue;
        std::vector<std::uint16_t> ids = ReadSwfIds(listing.output, pass.keyword);
        std::string destination = DestinationFolder(job);
        if (!ids.empty() && !FolderExists(destination) && !FileExists(destination)) CreateFolderTree(destination);
        for (std::uint16_t id : ids) {
            std::string target = JoinPath(destination, ImageFileName(job, std::to_string(id) + pass.suffix));
            ConsoleResult run = context.Runner().Run(
                SwfExtractionCommand(context.options.AppFolder, pass.kind, id, job.DocumentPath, target));
            if (run.status == 0) {
                ++job.ImageCount;
                job.WrittenFiles.push_back(target);
            }
        }
    }
}

}  // namespace glimmer
