#include "ArchiveRoute.h"

#include <memory>

#include "ArchiveReader.h"
#include "PictureEntry.h"

namespace glimmer {

namespace {

// Reads the entries one after another; ends at the end of the archive, at a
// stop, at the output limit, or where the archive cannot be read on.
void HarvestEntries(JobContext& context, ArchiveReader& reader) {
    std::string lastEntry;
    for (;;) {
        if (context.StopHere() || context.OutputLimitReached()) return;
        std::optional<ArchiveEntryInfo> entry;
        try {
            entry = reader.next();
        } catch (const ArchiveDamaged& e) {
            if (e.kind() == ArchiveDamaged::Kind::Encrypted && lastEntry.empty())
                context.DocumentTrouble(JobStatus::Encrypted,
                                        std::string("the archive's list of entries is encrypted (") + e.what() + ")");
            else if (e.kind() == ArchiveDamaged::Kind::Encrypted)
                context.DocumentTrouble(JobStatus::Encrypted, std::string("the archive cannot be read after ") +
                                                                  lastEntry + " without its password (" + e.what() +
                                                                  "); the rest is left out");
            else if (lastEntry.empty())
                context.DocumentTrouble(JobStatus::Damaged,
                                        std::string("not a readable RAR, 7z or tar archive (") + e.what() + ")");
            else
                context.DocumentTrouble(JobStatus::Damaged, std::string("the archive cannot be read after ") +
                                                                lastEntry + " (" + e.what() + "); the rest is left out");
            return;
        }
        if (!entry) return;
        lastEntry = entry->path;
        if (!IsPictureEntry(entry->directory, entry->fileName)) continue;
        TakePictureEntry(context, entry->path, entry->fileName,
                         [&](const FileTarget& target) -> std::optional<std::uint64_t> {
                             const ArchiveReader::Extraction done =
                                 reader.extract(*entry, target, context.Bounds());
                             if (done.outcome != ArchiveReader::Outcome::Written)
                                 return std::nullopt;
                             return done.bytes;
                         });
    }
}

}  // namespace

void ArchiveRoute::Harvest(JobContext& context) const {
    std::unique_ptr<ArchiveReader> reader;
    try {
        reader = std::make_unique<ArchiveReader>(context.InputPath());
    } catch (const ArchiveDamaged& e) {
        if (e.kind() == ArchiveDamaged::Kind::Unreadable)
            context.DocumentTrouble(JobStatus::Unreadable, std::string("cannot open the document (") + e.what() + ")");
        else
            context.DocumentTrouble(JobStatus::Damaged,
                                    std::string("not a readable RAR, 7z or tar archive (") + e.what() + ")");
        context.Pause();
        return;
    }
    HarvestEntries(context, *reader);
    context.Pause();
}

}  // namespace glimmer
