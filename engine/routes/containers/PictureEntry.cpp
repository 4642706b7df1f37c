#include "PictureEntry.h"

#include <system_error>

#include "ArchiveReader.h"
#include "DocumentKinds.h"
#include "SafeName.h"
#include "ZipReader.h"

namespace glimmer {

bool IsPictureEntry(const std::string& directory, const std::string& fileName) {
    return IsContainerPictureName(fileName) && !IsPreviewFolder(directory) &&
           IsSafeFileName(fileName);
}

void TakePictureEntry(JobContext& context, const std::string& path, const std::string& fileName,
                      const WriteEntry& write, const PictureProvenance& provenance) {
    const FileTarget target = context.ClaimTarget(fileName);
    try {
        if (const std::optional<std::uint64_t> bytes = write(target)) {
            context.RecordPicture(target, PictureSource{path, std::nullopt, std::nullopt}, *bytes,
                                  provenance);
        } else {
            context.NotePassword();
            context.LosePicture(JobStatus::Encrypted, path + ": encrypted; left out");
        }
    } catch (const ExtractionCut& e) {
        if (e.why() == ExtractionCut::Why::OutputLimit)
            context.ReachOutputLimit(path);
        else
            context.StopHere();
    } catch (const ZipEntryDamaged& e) {
        context.LosePicture(JobStatus::Damaged, std::string(e.what()) + "; left out");
    } catch (const ArchiveEntryDamaged& e) {
        // Nothing past a fatal error can be read; the archive's next header says so.
        context.LosePicture(JobStatus::Damaged, std::string(e.what()) + "; left out");
    } catch (const std::system_error& e) {
        context.LosePicture(JobStatus::Failed, std::string(e.what()) + "; " + path + " left out");
    }
}

}  // namespace glimmer
