#include "ArchiveRoute.h"

#include <memory>

#include "ArchiveReader.h"
#include "PictureEntry.h"

namespace glimmer {

namespace {

// Headers passed over as damaged lose what they held, picture or not: said,
// and the document is no longer sound.
void SayPassedOver(JobContext& context, ArchiveReader& reader, const std::string& lastEntry) {
    const std::uint64_t passed = reader.takePassedOver();
    if (passed == 0) return;
    context.DocumentTrouble(JobStatus::Damaged,
                            (passed == 1 ? std::string("a damaged entry header was")
                                         : std::to_string(passed) + " damaged entry headers were") +
                                " passed over " +
                                (lastEntry.empty() ? std::string("at the start") : "after " + lastEntry) +
                                "; what " + (passed == 1 ? "it" : "they") + " held is left out");
}

// Reads the entries one after another; ends at the end of the archive, at a
// stop, at the output limit, or where the archive cannot be read on.
void HarvestEntries(JobContext& context, ArchiveReader& reader) {
    std::string lastEntry;
    for (;;) {
        if (context.StopHere() || context.OutputLimitReached()) return;
        std::optional<ArchiveEntryInfo> entry;
        try {
            entry = reader.next(context.Bounds().stop);
        } catch (const ExtractionCut&) {
            // Stopped while an entry not taken was read through.
            context.StopHere();
            return;
        } catch (const ArchiveDamaged& e) {
            SayPassedOver(context, reader, lastEntry);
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
        SayPassedOver(context, reader, lastEntry);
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
        else if (e.kind() == ArchiveDamaged::Kind::Refused)
            context.DocumentTrouble(JobStatus::Unsupported, std::string("the archive is not read: ") + e.what());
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
