// Feeds arbitrary bytes as a ZIP document to the ZIP reader: opening it
// (bytes after its end record included), streaming every entry out
// (replacing and keeping), reading each entry's head and each entry as a
// stream must never crash, and nothing may be written outside the
// target folder.
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include "FuzzFolder.h"
#include "ZipReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const glimmer::fuzz::FuzzFolder folder("/tmp/fuzz-zip-XXXXXX", "document.zip");
    folder.feed(data, size, [](const glimmer::ExtractionBounds& bounds) {
        try {
            glimmer::ZipReader reader(folder.document());
            std::size_t n = 0;
            for (const glimmer::ZipEntryInfo& entry : reader.entries()) {
                if (++n > 64) break;
                const std::filesystem::path target = folder.out() / ("entry" + std::to_string(n));
                for (bool replace : {true, false}) {
                    try {
                        reader.extract(entry, target, replace, bounds);
                    } catch (const glimmer::ZipEntryDamaged&) {
                    } catch (const glimmer::ZipExtractionCut&) {
                    } catch (const std::system_error&) {
                    }
                }
                try {
                    (void)reader.head(entry, 512);
                    std::unique_ptr<glimmer::ZipEntryStream> stream = reader.open(entry);
                    char buffer[4096];
                    std::uint64_t read = 0;
                    while (read < bounds.maxBytes) {
                        const std::size_t got = stream->read(buffer, sizeof buffer);
                        if (got == 0) break;
                        read += got;
                    }
                } catch (const glimmer::ZipEntryDamaged&) {
                }
            }
        } catch (const glimmer::ZipOpenError&) {
        }
    });
    return 0;
}
