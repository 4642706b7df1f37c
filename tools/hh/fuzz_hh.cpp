// Feeds arbitrary bytes as a help file to the directory reader, straight from
// memory, and to the unpacker. chmlib opens files by name, so for the
// unpacker each input goes to a temporary file and unpacks into a temporary
// folder that is removed afterwards.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "ChmDecompiler.h"
#include "ChmDirectory.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path work = [] {
        fs::path dir = fs::temp_directory_path() / ("fuzz_hh." + std::to_string(::getpid()));
        fs::create_directories(dir);
        return dir;
    }();
    const fs::path input = work / "input.chm";
    const fs::path out = work / "out";
    {
        FILE* f = std::fopen(input.c_str(), "wb");
        if (!f) return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    // A read past the input fails as it would on a short file.
    (void)glimmer::chm::ReadDirectory(
        size, [&](std::uint64_t offset, std::size_t length, unsigned char* out) {
            if (offset > size || size - offset < length) return false;
            if (length > 0) std::memcpy(out, data + offset, length);
            return true;
        });
    std::ostringstream messages;
    (void)glimmer::chm::ClassifyObjectName(std::string(reinterpret_cast<const char*>(data), size));
    (void)glimmer::chm::DecompileChm(input, out, messages);
    std::error_code ec;
    fs::remove_all(out, ec);
    return 0;
}
