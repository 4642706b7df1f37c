// Feeds arbitrary bytes as a ZIP document to the ZIP reader: opening it,
// streaming every entry out (replacing and keeping) and reading each entry
// as a stream must never crash, and nothing may be written outside the
// target folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "ZipReader.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path root = [] {
        char pattern[] = "/tmp/fuzz-zip-XXXXXX";
        return fs::path(::mkdtemp(pattern));
    }();
    const fs::path document = root / "document.zip";
    const fs::path out = root / "out";
    {
        std::ofstream file(document, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    fs::create_directories(out);
    try {
        glimmer::ZipReader reader(document);
        glimmer::ExtractionBounds bounds;
        bounds.maxBytes = 16u << 20;  // as the output limit would
        std::size_t n = 0;
        for (const glimmer::ZipEntryInfo& entry : reader.entries()) {
            if (++n > 64) break;
            const fs::path target = out / ("entry" + std::to_string(n));
            for (bool replace : {true, false}) {
                try {
                    reader.extract(entry, target, replace, bounds);
                } catch (const glimmer::ZipEntryDamaged&) {
                } catch (const glimmer::ZipExtractionCut&) {
                } catch (const std::system_error&) {
                }
            }
            try {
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
    // Only the target folder may have received anything.
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path() != document && entry.path() != out) std::abort();
    fs::remove_all(out);
    return 0;
}
