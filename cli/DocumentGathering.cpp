#include "DocumentGathering.h"

#include <filesystem>
#include <set>

#include "DocumentKinds.h"
#include "FolderLister.h"
#include "ListEmu.h"
#include "PathHelpers.h"

namespace glimmer::cli {

namespace fs = std::filesystem;

GatheredDocuments GatherDocuments(const std::vector<std::string>& paths) {
    GatheredDocuments result;
    std::set<std::string> seen;
    auto take = [&](const std::string& path) {
        if (seen.insert(path).second) result.documents.push_back(path);
    };
    for (const std::string& given : paths) {
        std::error_code ec;
        std::string path = fs::absolute(fs::path(given), ec).lexically_normal().string();
        if (ec) path = given;
        // lexically_normal keeps a trailing '/' of a folder; the lister adds its own.
        if (path.size() > 1 && path.back() == '/') path.pop_back();
        if (FolderExists(path)) {
            ListEmu files;
            RecursiveGetFolderContent(path, files, true, false, true);
            for (std::int32_t i = 0; i < files.ListCount(); ++i)
                if (PassesExtensionTest(files.List(i))) take(files.List(i));
        } else if (FileExists(path)) {
            take(path);
        } else {
            result.missing.push_back(given);
        }
    }
    return result;
}

std::vector<std::string> ReadPathList(std::istream& in) {
    std::vector<std::string> paths;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) paths.push_back(line);
    }
    return paths;
}

}  // namespace glimmer::cli
