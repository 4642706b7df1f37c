#include "ContainerRoute.h"

#include "DocumentKinds.h"
#include "EmbeddedDocuments.h"
#include "PackageProvenance.h"
#include "PictureEntry.h"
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
    context.ExpectPictures(std::count_if(reader->entries().begin(), reader->entries().end(), [](const ZipEntryInfo& e) { return IsPictureEntry(e.directory, e.fileName); }));
    for (const ZipEntryInfo& entry : reader->entries()) {
        if (!IsPictureEntry(entry.directory, entry.fileName)) continue;
        if (context.StopHere() || context.OutputLimitReached()) break;
        const auto place = provenance.find(entry.path);
        TakePictureEntry(
            context, entry.path, entry.fileName,
            [&](const FileTarget& target) -> std::optional<std::uint64_t> {
                const ZipReader::Extraction done =
                    reader->extract(entry, target, true, context.Bounds());
                if (done.outcome != ZipReader::Outcome::Written) return std::nullopt;
                return done.bytes;
            },
            place == provenance.end() ? PictureProvenance() : place->second);
    }
    HarvestEmbeddedDocuments(context, *reader);
    context.Pause();
}

}  // namespace glimmer
