/*
 * Opens the job's document as a ZIP archive, picks entries by name and folder, then extracts the
 * picks to names claimed in the destination folder. All picking is done before the first write, so
 * a document without a matching entry gets no folder from this code. Results go into the job:
 * picture count, written paths, notes and the password flag.
 */
#include "ContainerRoute.h"

#include <vector>

#include "CUnzip.h"
#include "DocumentKinds.h"
#include "ListEmu.h"
#include "OutputPlacement.h"
#include "PathHelpers.h"
#include "SafeName.h"

namespace glimmer {

void ContainerRoute::Harvest(JobContext& context) const {
    ExtractionJob& job = context.job;
    CUnzip reader;
    reader.setPasswordNoticeHandler([&](const std::string& message) {
        if (context.options.PasswordNotice) context.options.PasswordNotice(job, message);
    });
    reader.setZipFile(job.DocumentPath);
    reader.Directory();
    // A converter that failed has noted why already and left no document.
    if (!reader.OpenError().empty() && FileExists(job.DocumentPath))
        AddNote(job, "not a readable ZIP archive (" + reader.OpenError() + ")");

    ListEmu chosenNames;
    std::vector<std::int32_t> chosen;
    // Entry numbers start at 1, but positions in chosen and chosenNames start at 0.
    for (std::int32_t i = 1; i <= reader.FileCount(); ++i) {
        reader.setFileSelected(i, false);
        if (!IsContainerPictureName(reader.Filename(i))) continue;
        if (IsPreviewFolder(reader.FileDirectory(i))) continue;
        if (!IsSafeFileName(reader.Filename(i))) continue;
        reader.setFileSelected(i, true);
        chosenNames.AddItem(reader.Filename(i));
        chosen.push_back(i);
    }

    if (!chosen.empty()) {
        std::string destination = DestinationFolder(job);
        CreateFolderTree(destination);
        reader.setUnzipFolder(destination);
        reader.setOverwriteExisting(true);
        NameAllocator names;
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            // The two lists run in parallel: if entry 4 was the first pick, k = 0 gives its name
            // here and chosen[0] = 4 below.
            const std::string& own = chosenNames.List(static_cast<std::int32_t>(k));
            std::string target = names.Claim(destination, ImageFileName(job, own));
            switch (reader.ExtractEntryTo(chosen[k], target)) {
                case CUnzip::ExtractOutcome::Written:
                    ++job.ImageCount;
                    job.WrittenFiles.push_back(target);
                    break;
                case CUnzip::ExtractOutcome::Encrypted:
                    job.PasswordRequested = true;
                    break;
                case CUnzip::ExtractOutcome::Exists:
                    break;
            }
        }
    }
    // Reached also when nothing was chosen.
    context.Pause();
}

}  // namespace glimmer
