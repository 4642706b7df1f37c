// Feeds arbitrary bytes as a help file to the directory reader and the
// checks of the compressed section, straight from memory, and to the
// unpacker. chmlib opens files by name, so for the unpacker each input goes
// to a temporary file and unpacks into a temporary folder that is removed
// afterwards.
//
// chmlib is not instrumented, so coverage cannot lead the fuzzer to the
// numbers chmlib trusts; and random bytes seldom land on them. Half of the
// mutations therefore set one header, control data or reset table field of
// an input that still parses to a value at a boundary, or cut the input
// short, keeping the rest of the file as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ChmCompressedSection.h"
#include "ChmDecompiler.h"
#include "ChmDirectory.h"

namespace fs = std::filesystem;

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

glimmer::chm::ReadBytes MemoryBytes(const std::uint8_t* data, std::size_t size) {
    // A read past the input fails as it would on a short file.
    return [data, size](std::uint64_t offset, std::size_t length, unsigned char* out) {
        if (offset > size || size - offset < length) return false;
        if (length > 0) std::memcpy(out, data + offset, length);
        return true;
    };
}

struct Field {
    std::size_t at;
    int width;
};

std::uint64_t Le(const std::uint8_t* p, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

// The fields chmlib takes from the headers, the control data and the reset
// table of a help file, where they lie in this input.
std::vector<Field> TrustedFields(const std::uint8_t* data, std::size_t size) {
    std::vector<Field> fields;
    auto add = [&](std::uint64_t at, int width) {
        if (at <= size && size - at >= static_cast<std::uint64_t>(width))
            fields.push_back({static_cast<std::size_t>(at), width});
    };
    for (auto [at, width] : {Field{4, 4}, Field{0x48, 8}, Field{0x50, 8}, Field{0x58, 8}})
        add(at, width);
    auto directory = glimmer::chm::ReadDirectory(size, MemoryBytes(data, size));
    if (!directory) return fields;
    const std::uint64_t directoryAt = Le(data + 0x48, 8);
    for (std::uint64_t at : {0x04, 0x08, 0x10, 0x18, 0x1C, 0x20, 0x2C}) add(directoryAt + at, 4);
    for (const auto& entry : directory->entries) {
        const std::uint64_t at = directory->contentOffset + entry.offset;
        if (entry.offset > size) continue;
        const std::string_view name = entry.name;
        if (name == "::DataSpace/Storage/MSCompressed/ControlData") {
            for (int i = 1; i < 6; ++i) add(at + 4 * i, 4);
        } else if (name.starts_with("::DataSpace/Storage/MSCompressed/Transform/") &&
                   name.ends_with("/InstanceData/ResetTable")) {
            for (int i = 0; i < 4; ++i) add(at + 4 * i, 4);
            for (int i = 0; i < 3; ++i) add(at + 16 + 8 * i, 8);
            for (int i = 0; i < 4; ++i) add(at + 40 + 8 * i, 8);
        }
    }
    return fields;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
    std::minstd_rand random(seed);
    if (random() % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    const std::vector<Field> fields = TrustedFields(data, size);
    if (fields.empty()) return LLVMFuzzerMutate(data, size, maxSize);
    if (random() % 8 == 0) return size / 2 + random() % (size / 2 + 1);  // cut off
    const Field field = fields[random() % fields.size()];
    const std::uint64_t old = Le(data + field.at, field.width);
    const std::uint64_t values[] = {0,
                                    1,
                                    2,
                                    3,
                                    old + 1,
                                    old - 1,
                                    old * 2,
                                    old / 2,
                                    0x8000,
                                    UINT64_MAX,
                                    1ull << (random() % 64),
                                    (static_cast<std::uint64_t>(random()) << 31) ^ random()};
    std::uint64_t value = values[random() % std::size(values)];
    for (int i = 0; i < field.width; ++i, value >>= 8) data[field.at + i] = value & 0xFF;
    return size;
}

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
    const glimmer::chm::ReadBytes read = MemoryBytes(data, size);
    if (auto directory = glimmer::chm::ReadDirectory(size, read)) {
        auto check = glimmer::chm::CheckCompressedSection(*directory, size, read);
        for (const auto& entry : directory->entries)
            (void)glimmer::chm::PlaceObject(*directory, check.section, size,
                                            static_cast<int>(entry.section), entry.offset,
                                            entry.length);
    }
    std::ostringstream messages;
    (void)glimmer::chm::ClassifyObjectName(std::string(reinterpret_cast<const char*>(data), size));
    (void)glimmer::chm::DecompileChm(input, out, messages);
    std::error_code ec;
    fs::remove_all(out, ec);
    return 0;
}
