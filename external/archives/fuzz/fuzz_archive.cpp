// Feeds arbitrary bytes as a RAR, 7z or tar comic book to the archive
// reader: walking the entries and streaming every other one out (the rest
// are passed over or read through) must never crash, and nothing may be
// written outside the target folder.
#include <cstdint>
#include <optional>
#include <string>

#include "ArchiveReader.h"
#include "FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const glimmer::fuzz::FuzzFolder folder("/tmp/fuzz-archive-XXXXXX", "document.cbr");
    folder.feed(data, size, [](const glimmer::ExtractionBounds& bounds) {
        try {
            glimmer::ArchiveReader reader(folder.document());
            for (int i = 0; i < 256; ++i) {
                std::optional<glimmer::ArchiveEntryInfo> entry = reader.next();
                if (!entry) break;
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
