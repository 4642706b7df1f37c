#include "DocumentGathering.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "DocumentKinds.h"
#include "FolderLister.h"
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
            for (const std::string& file : ListFolderContent(path, FolderListing{}))
                if (KindForPath(file) != nullptr) take(file);
        } else if (FileExists(path)) {
            take(path);
        } else {
            result.missing.push_back(given);
        }
    }
    return result;
}

PathList ReadPathList(std::istream& in, bool nulSeparated) {
    PathList list;
    std::string line;
    if (nulSeparated) {
        while (std::getline(in, line, '\0'))
            if (!line.empty()) list.paths.push_back(line);
        return list;
    }
    auto isBlank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    auto isControl = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (std::all_of(line.begin(), line.end(), isBlank)) continue;
        if (auto bad = std::find_if(line.begin(), line.end(), isControl); bad != line.end()) {
            list.paths.clear();
            list.badLine = number;
            list.badCharacter = static_cast<unsigned char>(*bad);
            return list;
        }
        list.paths.push_back(line);
    }
    return list;
}

}  // namespace glimmer::cli
