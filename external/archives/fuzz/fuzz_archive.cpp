// Feeds arbitrary bytes as a RAR, 7z or tar comic book to the archive
// reader: walking the entries and streaming each out must never crash, and
// nothing may be written outside the target folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "ArchiveReader.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path root = [] {
        char pattern[] = "/tmp/fuzz-archive-XXXXXX";
        return fs::path(::mkdtemp(pattern));
    }();
    const fs::path document = root / "document.cbr";
    const fs::path out = root / "out";
    {
        std::ofstream file(document, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    fs::create_directories(out);
    try {
        glimmer::ArchiveReader reader(document);
        glimmer::ExtractionBounds bounds;
        bounds.maxBytes = 16u << 20;  // as the output limit would
        for (int i = 0; i < 256; ++i) {
            std::optional<glimmer::ArchiveEntryInfo> entry = reader.next();
            if (!entry) break;
            try {
                reader.extract(*entry, out / ("entry" + std::to_string(i)), bounds);
            } catch (const glimmer::ArchiveEntryDamaged&) {
            } catch (const glimmer::ExtractionCut&) {
            }
        }
    } catch (const glimmer::ArchiveDamaged&) {
    }
    // Only the target folder may have received anything.
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path() != document && entry.path() != out) std::abort();
    fs::remove_all(out);
    return 0;
}
