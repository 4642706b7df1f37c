#include "ContainerRoute.h"

#include <system_error>

#include "DocumentKinds.h"
#include "EmbeddedDocuments.h"
#include "PackageProvenance.h"
#include "SafeName.h"
#include "ZipReader.h"

namespace glimmer {

void ContainerRoute::Harvest(JobContext& context) const { HarvestPackage(context); }

void ContainerRoute::HarvestPackage(JobContext& context) {
    std::unique_ptr<ZipReader> reader;
    try {
        reader = std::make_unique<ZipReader>(context.InputPath());
    } catch (const ZipOpenError& e) {
        const DocumentKind* kind = context.Kind();
        if (e.kind() == ZipOpenError::Kind::Unreadable) {
            context.DocumentTrouble(JobStatus::Unreadable, std::string("cannot open the document (") + e.what() + ")");
        } else if (!kind) {
            context.DocumentTrouble(JobStatus::Unsupported, "not a kind of document Glimmerdoc reads");
        } else {
            context.DocumentTrouble(JobStatus::Damaged, std::string("not a readable ZIP archive (") + e.what() + ")");
        }
        context.Pause();
        return;
    }

    // A converter's package tells where the document shows its pictures
    // only when it says so; any other package's parts do.
    const bool placesTold = context.InputOrigin() != JobContext::Origin::Converted || ToldPicturePlaces(*reader);
    const PackageProvenance provenance = placesTold ? ReadPackageProvenance(*reader) : PackageProvenance();
    for (const ZipEntryInfo& entry : reader->entries()) {
        if (!IsContainerPictureName(entry.fileName)) continue;
        if (IsPreviewFolder(entry.directory)) continue;
        if (!IsSafeFileName(entry.fileName)) continue;
        if (context.StopHere() || context.OutputLimitReached()) break;
        const FileTarget target = context.ClaimTarget(entry.fileName);
        try {
            ZipReader::Extraction done = reader->extract(entry, target, true, context.Bounds());
            if (done.outcome == ZipReader::Outcome::Written) {
                const auto place = provenance.find(entry.path);
                context.RecordPicture(target, PictureSource{entry.path, std::nullopt, std::nullopt}, done.bytes,
                                      place == provenance.end() ? PictureProvenance() : place->second);
            } else {
                context.NotePassword();
                context.LosePicture(JobStatus::Encrypted, entry.path + ": encrypted; left out");
            }
        } catch (const ZipExtractionCut& e) {
            if (e.why() == ZipExtractionCut::Why::OutputLimit)
                context.ReachOutputLimit(entry.path);
            else
                context.StopHere();
        } catch (const ZipEntryDamaged& e) {
            context.LosePicture(JobStatus::Damaged, std::string(e.what()) + "; left out");
        } catch (const std::system_error& e) {
            context.LosePicture(JobStatus::Failed, std::string(e.what()) + "; " + entry.path + " left out");
        }
    }
    HarvestEmbeddedDocuments(context, *reader);
    context.Pause();
}

}  // namespace glimmer
