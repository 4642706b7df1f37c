/*
 * Pulls the PNG objects and then the JPEG objects out of a movie, with one listing run per kind
 * followed by one extraction run per listed id. The JobContext hands out the target names, counts
 * the pictures and gathers the losses.
 */
#include "FlashRoute.h"

#include <sys/stat.h>

#include "ConverterCommandLines.h"
#include "SwfListing.h"

namespace glimmer {

void FlashRoute::Harvest(JobContext& context) const {
    const std::string& movie = context.InputPath();
    struct Pass {
        SwfPictureKind kind;
        const char* keyword;
        const char* suffix;
    };
    for (const Pass& pass : {Pass{SwfPictureKind::Png, "PNG", ".png"}, Pass{SwfPictureKind::Jpeg, "JPEG", ".jpg"}}) {
        JobContext::ToolRun listing = context.RunTool(SwfListingCommand(context.options.AppFolder, movie));
        // RunTool has already noted what went wrong, so no text is added here.
        if (listing.trouble) context.DocumentTrouble(*listing.trouble, "");
        // A damaged movie is still listed as far as it could be read.
        if (listing.result.end != ConsoleEnd::Exited || (listing.result.status != 0 && listing.trouble != JobStatus::Damaged))
            continue;
        for (std::uint16_t id : ReadSwfIds(listing.result.output, pass.keyword)) {
            // Asked before a name is claimed; the return also skips any pass still to come.
            if (context.StopHere()) return;
            const std::string target = context.ClaimTarget(std::to_string(id) + pass.suffix);
            JobContext::ToolRun run = context.RunTool(
                SwfExtractionCommand(context.options.AppFolder, pass.kind, id, movie, target));
            struct stat st {};
            if (!run.trouble && ::stat(target.c_str(), &st) == 0) {
                context.RecordPicture(target, PictureSource{"", id, std::nullopt}, static_cast<std::uint64_t>(st.st_size));
            } else {
                // A run without trouble that left no file behind counts as Damaged.
                context.LosePicture(run.trouble.value_or(JobStatus::Damaged),
                                    "object " + std::to_string(id) + " could not be extracted; left out");
            }
        }
    }
}

}  // namespace glimmer
