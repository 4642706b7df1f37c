#include "ContainerRoute.h"

#include <system_error>

#include "ArchiveRoute.h"
#include "ConversionRoute.h"
#include "DocumentKinds.h"
#include "EmbeddedDocuments.h"
#include "FileSignature.h"
#include "PackageProvenance.h"
#include "SafeName.h"
#include "ZipReader.h"

namespace glimmer {

namespace {

// A compound file under a container's suffix: presentations (pptx, potx,
// ppsx, sldm and their kin) go to ppt2x, everything else to doc2x; both
// recognise a password-protected package.
void HarvestCompoundFile(JobContext& context) {
    const std::string& path = context.job.DocumentPath;
    const std::size_t dot = path.rfind('.');
    const std::string suffix = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    const bool presentation = !suffix.empty() && (suffix[0] == 'p' || suffix[0] == 'P' ||
                                                  suffix.rfind("sld", 0) == 0 || suffix.rfind("SLD", 0) == 0);
    if (presentation)
        ConvertThenHarvest(context, ConverterId::Ppt2x, "pptx");
    else
        ConvertThenHarvest(context, ConverterId::Doc2x, "docx");
}

// A comic book named .cbz but packed as RAR, 7z or tar, as some are.
bool IsComicPackedOtherwise(JobContext& context) {
    const DocumentKind* kind = context.Kind();
    if (!kind || kind->route != RouteId::Container) return false;
    bool comic = false;
    for (std::string_view suffix : kind->suffixes) comic = comic || suffix == "cbz";
    return comic && IsPictureArchiveSignature(ReadFileSignature(context.InputPath()));
}

}  // namespace

void ContainerRoute::Harvest(JobContext& context) const {
    std::unique_ptr<ZipReader> reader;
    try {
        reader = std::make_unique<ZipReader>(context.InputPath());
    } catch (const ZipOpenError& e) {
        const DocumentKind* kind = context.Kind();
        const bool mayConvert = !kind || kind->route == RouteId::Container;
        if (e.kind() == ZipOpenError::Kind::Unreadable) {
            context.DocumentTrouble(JobStatus::Unreadable, std::string("cannot open the document (") + e.what() + ")");
        } else if (mayConvert && ReadFileSignature(context.InputPath()) == FileSignature::CompoundFile) {
            HarvestCompoundFile(context);
        } else if (IsComicPackedOtherwise(context)) {
            context.AddNote("the document is a RAR, 7z or tar archive; read as one");
            ArchiveRoute().Harvest(context);
            return;
        } else if (!kind) {
            context.DocumentTrouble(JobStatus::Unsupported, "not a kind of document Glimmerdoc reads");
        } else {
            context.DocumentTrouble(JobStatus::Damaged, std::string("not a readable ZIP archive (") + e.what() + ")");
        }
        context.Pause();
        return;
    }

    const bool placesTold = !IsConvertedPackagePath(context.InputPath()) || ToldPicturePlaces(*reader);
    const PackageProvenance provenance = placesTold ? ReadPackageProvenance(*reader) : PackageProvenance();
    for (const ZipEntryInfo& entry : reader->entries()) {
        if (!IsContainerPictureName(entry.fileName)) continue;
        if (IsPreviewFolder(entry.directory)) continue;
        if (!IsSafeFileName(entry.fileName)) continue;
        if (context.StopHere() || context.OutputLimitReached()) break;
        const std::string target = context.ClaimTarget(entry.fileName);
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
