// Feeds arbitrary bytes as a RAR, 7z or tar comic book (a tar maybe
// compressed), or, when they begin as a ZIP's, as a ZIP read through its
// local headers, to the archive reader: walking the entries, reading the
// head of some, and streaming every other one out (the rest are passed over
// or read through) must never crash, and nothing may be written outside the
// target folder.
#include <cstdint>
#include <optional>
#include <string>

#include "ArchiveReader.h"
#include "FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const glimmer::fuzz::FuzzFolder folder("/tmp/fuzz-archive-XXXXXX", "document.cbr");
    const glimmer::ArchiveReader::Formats formats = size >= 2 && data[0] == 'P' && data[1] == 'K'
                                                        ? glimmer::ArchiveReader::Formats::ZipLocalHeaders
                                                        : glimmer::ArchiveReader::Formats::ComicArchives;
    folder.feed(data, size, [formats](const glimmer::ExtractionBounds& bounds) {
        try {
            glimmer::ArchiveReader reader(folder.document(), formats);
            for (int i = 0; i < 256; ++i) {
                std::optional<glimmer::ArchiveEntryInfo> entry = reader.next();
                if (!entry) break;
                try {
                    // A head read, then the entry passed over or extracted.
                    if (i % 4 >= 2) (void)reader.head(512);
                } catch (const glimmer::ArchiveEntryDamaged&) {
                    continue;
                }
                if (i % 2 == 1) continue;
                try {
                    reader.extract(*entry, folder.out() / ("entry" + std::to_string(i)), bounds);
                } catch (const glimmer::ArchiveEntryDamaged&) {
                } catch (const glimmer::ExtractionCut&) {
                }
            }
        } catch (const glimmer::ArchiveDamaged&) {
        }
    });
    return 0;
}
