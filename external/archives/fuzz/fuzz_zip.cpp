// Feeds arbitrary bytes as a ZIP document to the archive reader: listing,
// choosing and streaming every entry out must never crash, and nothing may
// be written outside the target folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "CUnzip.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path root = [] {
        char pattern[] = "/tmp/fuzz-unzip-XXXXXX";
        return fs::path(::mkdtemp(pattern));
    }();
    const fs::path document = root / "document.zip";
    const fs::path out = root / "out";
    {
        std::ofstream file(document, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    fs::create_directories(out);
    glimmer::CUnzip reader;
    reader.setZipFile(document.string());
    reader.Directory();
    for (std::int32_t i = 1; i <= reader.FileCount() && i <= 64; ++i) {
        try {
            reader.ExtractEntryTo(i, (out / ("entry" + std::to_string(i))).string());
        } catch (const std::exception&) {
        }
    }
    reader.setUnzipFolder(out.string());
    reader.Unzip();
    // Only the target folder may have received anything.
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path() != document && entry.path() != out) std::abort();
    fs::remove_all(out);
    return 0;
}
