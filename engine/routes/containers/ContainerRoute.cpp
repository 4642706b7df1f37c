#include "ContainerRoute.h"

#include <algorithm>

#include "ArchiveRoute.h"
#include "DocumentKinds.h"
#include "EmbeddedDocuments.h"
#include "FileSignature.h"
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
        } else if (e.kind() == ZipOpenError::Kind::NotZip &&
                   ReadFileSignature(context.InputPath()) == FileSignature::Zip) {
            // No end record behind a ZIP's start: the file is cut short, or
            // its directory is lost. Its first entries may still be whole.
            HarvestLocalHeaders(context, e.what());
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
    const PackagePreviews previews(reader->entries());
    // Those known by their suffix; a picture known by its bytes comes on top.
    context.ExpectPictures(std::count_if(reader->entries().begin(), reader->entries().end(), [&](const ZipEntryInfo& e) {
        return IsPictureEntry(e.directory, e.fileName, previews);
    }));
    for (const ZipEntryInfo& entry : reader->entries()) {
        // A ZIP entry is read again from its start when it is taken: the
        // head costs one small inflation.
        std::string head;
        const std::optional<std::string> name = PictureEntryName(entry.directory, entry.fileName, entry.size, [&] {
            head = reader->head(entry, kPictureSignatureBytes);
            return std::string_view(head);
        }, previews);
        if (!name) continue;
        if (context.StopHere() || context.OutputLimitReached()) break;
        const auto place = provenance.find(entry.path);
        TakePictureEntry(
            context, entry.path, entry.directory, *name,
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
