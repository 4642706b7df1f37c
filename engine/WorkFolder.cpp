#include "WorkFolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "PathHelpers.h"

namespace glimmer {

std::string TemporaryFolder() {
    for (const char* name : {"TEMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value && *value && FolderExists(value)) return value;
    }
    return "/tmp";
}

std::string MakePrivateFolder(const std::string& parent, const std::string& prefix) {
    std::string pattern = parent;
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(),
                                "cannot create a work folder in " + parent);
    return buffer.data();
}

PrivateWorkFolder::PrivateWorkFolder(const std::string& parent)
    : path_(MakePrivateFolder(parent, "glimmerdoc-")) {}

PrivateWorkFolder::~PrivateWorkFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace glimmer
