#include "ArchiveRoute.h"

#include <memory>

#include "ArchiveReader.h"
#include "FileSignature.h"
#include "PictureEntry.h"
#include "PrintableName.h"

namespace glimmer {

namespace {

// Headers passed over as damaged lose what they held, picture or not: said,
// and the document is no longer sound.
void SayPassedOver(JobContext& context, ArchiveReader& reader, const std::string& lastEntry) {
    const std::string last = PrintableName(lastEntry);
    const std::uint64_t passed = reader.takePassedOver();
    if (passed == 0) return;
    context.DocumentTrouble(JobStatus::Damaged,
                            (passed == 1 ? std::string("a damaged entry header was")
                                         : std::to_string(passed) + " damaged entry headers were") +
                                " passed over " +
                                (lastEntry.empty() ? std::string("at the start") : "after " + last) +
                                "; what " + (passed == 1 ? "it" : "they") + " held is left out");
}

// Reads the entries one after another; ends at the end of the archive, at a
// stop, at the output limit, or where the archive cannot be read on.
struct Harvest {
    std::uint64_t whole = 0;  // pictures written whole, kept or left out by the filter
    std::string end;          // with sayEnd false: why nothing could be read past the last entry
};

// formats: what the archive should have been, for the note when it is none;
// sayEnd: the damage that ends the reading is said here (else returned).
Harvest HarvestEntries(JobContext& context, ArchiveReader& reader, const std::string& formats, bool sayEnd = true) {
    std::string lastEntry;
    Harvest harvest;
    for (;;) {
        if (context.StopHere() || context.OutputLimitReached()) return harvest;
        std::optional<ArchiveEntryInfo> entry;
        try {
            entry = reader.next(context.Bounds().stop);
        } catch (const ExtractionCut&) {
            // Stopped while an entry not taken was read through.
            context.StopHere();
            return harvest;
        } catch (const ArchiveDamaged& e) {
            SayPassedOver(context, reader, lastEntry);
            // The name as it can be shown: one of control characters alone
            // would be lost from the note on a terminal.
            const std::string last = PrintableName(lastEntry);
            if (e.kind() == ArchiveDamaged::Kind::Encrypted && lastEntry.empty()) {
                context.DocumentTrouble(JobStatus::Encrypted,
                                        std::string("the archive's list of entries is encrypted (") + e.what() + ")");
            } else if (e.kind() == ArchiveDamaged::Kind::Encrypted) {
                context.DocumentTrouble(JobStatus::Encrypted, std::string("the archive cannot be read after ") +
                                                                  last + " without its password (" + e.what() +
                                                                  "); the rest is left out");
            } else if (!sayEnd) {
                harvest.end = (lastEntry.empty() ? std::string("nothing could be read")
                                                 : "nothing could be read after " + last) +
                              " (" + e.what() + ")";
            } else if (lastEntry.empty()) {
                context.DocumentTrouble(JobStatus::Damaged,
                                        "not a readable " + formats + " archive (" + std::string(e.what()) + ")");
            } else {
                context.DocumentTrouble(JobStatus::Damaged, "the archive cannot be read after " + last + " (" +
                                                                e.what() + "); the rest is left out");
            }
            return harvest;
        }
        SayPassedOver(context, reader, lastEntry);
        if (!entry) return harvest;
        lastEntry = entry->path;
        std::string head;
        const std::optional<std::string> name = PictureEntryName(
            entry->directory, entry->fileName, entry->sizeKnown ? entry->size : UINT64_MAX, [&] {
                head = reader.head(kPictureSignatureBytes);
                return std::string_view(head);
            });
        if (!name) continue;
        TakePictureEntry(context, entry->path, entry->directory, *name,
                         [&](const FileTarget& target) -> std::optional<std::uint64_t> {
                             const ArchiveReader::Extraction done =
                                 reader.extract(*entry, target, context.Bounds());
                             if (done.outcome != ArchiveReader::Outcome::Written)
                                 return std::nullopt;
                             ++harvest.whole;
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
    HarvestEntries(context, *reader, "RAR, 7z or tar");
    context.Pause();
}

void HarvestLocalHeaders(JobContext& context, const std::string& why) {
    std::unique_ptr<ArchiveReader> reader;
    try {
        reader = std::make_unique<ArchiveReader>(context.InputPath(), ArchiveReader::Formats::ZipLocalHeaders);
    } catch (const ArchiveDamaged&) {
        context.DocumentTrouble(JobStatus::Damaged, "not a readable ZIP archive (" + why + ")");
        return;
    }
    const Harvest harvest = HarvestEntries(context, *reader, "ZIP", false);
    // One note for the document; a picture cut short has its own.
    context.DocumentTrouble(JobStatus::Damaged,
                            "not a readable ZIP archive (" + why +
                                "): it is cut short or its directory is lost; read one by one from the local headers "
                                "of its entries, " +
                                std::to_string(harvest.whole) +
                                (harvest.whole == 1 ? " whole picture was" : " whole pictures were") + " recovered" +
                                (harvest.end.empty() ? "" : "; " + harvest.end));
}

}  // namespace glimmer
