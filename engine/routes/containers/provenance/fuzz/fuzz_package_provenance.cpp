// Feeds packages built from arbitrary parts to the provenance reader: the
// input is a list of "name NUL content NUL" records, written as a ZIP
// archive, so that mutations reach the XML of relationships, manifests,
// pages and chapters rather than the ZIP structure. The reader must never
// crash, hang on entities, or read anything outside the archive.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>
#include <zip.h>

#include "PackageProvenance.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path archive = [] {
        char pattern[] = "/tmp/fuzz-provenance-XXXXXX";
        return fs::path(::mkdtemp(pattern)) / "package.zip";
    }();
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::pair<std::string, std::string>> parts;
    std::size_t at = 0;
    while (at < input.size() && parts.size() < 64) {
        const std::size_t nameEnd = input.find('\0', at);
        if (nameEnd == std::string::npos) break;
        std::size_t contentEnd = input.find('\0', nameEnd + 1);
        if (contentEnd == std::string::npos) contentEnd = input.size();
        parts.emplace_back(input.substr(at, nameEnd - at), input.substr(nameEnd + 1, contentEnd - nameEnd - 1));
        at = contentEnd + 1;
    }
    int error = 0;
    zip_t* writer = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!writer) std::abort();
    for (const auto& [name, content] : parts) {
        zip_source_t* source = zip_source_buffer(writer, content.data(), content.size(), 0);
        if (!source) std::abort();
        if (zip_file_add(writer, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) zip_source_free(source);
    }
    if (zip_close(writer) != 0) {
        zip_discard(writer);
        return 0;
    }
    if (!fs::exists(archive)) return 0;  // no entries: libzip writes nothing
    try {
        glimmer::ZipReader reader(archive);
        glimmer::ReadPackageProvenance(reader);
    } catch (const glimmer::ZipOpenError&) {
    }
    fs::remove(archive);
    return 0;
}
