#include "EmbeddedObjects.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "ConversionError.h"

namespace b2x {

ScratchFolder::ScratchFolder(const std::filesystem::path& besideOutput) {
    std::filesystem::path folder = besideOutput.parent_path();
    if (folder.empty()) folder = ".";
    std::string pattern = (folder / ".b2x-objects-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw ConversionError(Failure::WriteFailed, "cannot make a temporary folder: " +
                                                        std::string(std::strerror(errno)));
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::filesystem::path> copyEmbeddedObjects(const std::vector<EmbeddedObject>& objects,
                                                       const std::filesystem::path& output,
                                                       std::optional<ScratchFolder>& scratch,
                                                       std::vector<std::string>& leftOut,
                                                       std::uintmax_t maxBytes) {
    std::vector<std::filesystem::path> copied;
    std::uintmax_t copiedBytes = 0;
    if (objects.size() > kMaxEmbeddedObjects)
        leftOut.push_back("more than " + std::to_string(kMaxEmbeddedObjects) +
                          " embedded objects; those after the first " +
                          std::to_string(kMaxEmbeddedObjects) + " are");
    for (std::size_t i = 0; i < objects.size() && i < kMaxEmbeddedObjects; ++i) {
        if (copiedBytes >= maxBytes) {
            leftOut.push_back("the embedded objects copied come to " + std::to_string(copiedBytes) +
                              " bytes; the " + std::to_string(std::min(objects.size(), kMaxEmbeddedObjects) - i) +
                              " after them are");
            break;
        }
        if (!scratch) scratch.emplace(output);
        const std::filesystem::path to =
            scratch->path() / ("object" + std::to_string(i + 1) + ".bin");
        try {
            objects[i].write(to);
            copied.push_back(to);
            std::error_code unknown;
            const std::uintmax_t bytes = std::filesystem::file_size(to, unknown);
            if (!unknown) copiedBytes += bytes;
        } catch (const ConversionError& e) {
            if (e.failure() != Failure::Damaged) throw;
            leftOut.push_back("embedded object " + objects[i].name + ": " + e.what());
            std::error_code ignored;
            std::filesystem::remove(to, ignored);
        }
    }
    return copied;
}

}  // namespace b2x
