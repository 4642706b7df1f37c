/*
 * Resolves one given path to the documents it names and reads lists of such paths from a stream.
 * VisitDocuments passes each document to a callback as it is found and tells by its result whether
 * the path named anything. PathListReader yields one path per call and remembers the first bad
 * line; ReadPathList drains such a reader into a vector and copies that finding over.
 */
#include "DocumentGathering.h"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "DocumentKinds.h"
#include "FolderLister.h"
#include "PathHelpers.h"

namespace glimmer::cli {

namespace fs = std::filesystem;

bool VisitDocuments(const std::string& given, const std::function<void(std::string)>& document) {
    std::error_code ec;
    std::string path = fs::absolute(fs::path(given), ec).lexically_normal().string();
    // When the path cannot be made absolute, the given text is used unchanged.
    if (ec) path = given;
    // lexically_normal keeps a trailing '/' of a folder; the lister adds its own.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    if (FolderExists(path)) {
        VisitFolderContent(path, FolderListing{}, [&](std::string file) {
            if (KindForPath(file) != nullptr) document(std::move(file));
        });
        return true;
    }
    if (FileExists(path)) {
        document(std::move(path));
        return true;
    }
    // A path longer than the kernel takes cannot be looked at here; the
    // engine says so for the document instead of calling it missing.
    if (path.size() >= PATH_MAX) {
        document(std::move(path));
        return true;
    }
    return false;
}

std::optional<std::string> PathListReader::Next() {
    std::string line;
    // A bad line ends the reading for good, so number and character stay those of the first one.
    if (badLine_ > 0) return std::nullopt;
    if (nulSeparated_) {
        while (std::getline(in_, line, '\0'))
            if (!line.empty()) return line;
        return std::nullopt;
    }
    auto isBlank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    auto isControl = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
    while (std::getline(in_, line)) {
        ++number_;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blanks are tested before control characters, so a line of only tabs is skipped, while
        // "a\tb" is a bad line with character 9.
        if (std::all_of(line.begin(), line.end(), isBlank)) continue;
        if (auto bad = std::find_if(line.begin(), line.end(), isControl); bad != line.end()) {
            badLine_ = number_;
            badCharacter_ = static_cast<unsigned char>(*bad);
            return std::nullopt;
        }
        return line;
    }
    return std::nullopt;
}

PathList ReadPathList(std::istream& in, bool nulSeparated) {
    PathList list;
    PathListReader reader(in, nulSeparated);
    while (std::optional<std::string> path = reader.Next()) list.paths.push_back(std::move(*path));
    if (reader.BadLine() > 0) {
        // Paths read before the bad line go too, so a caller never works through half a list.
        list.paths.clear();
        list.badLine = reader.BadLine();
        list.badCharacter = reader.BadCharacter();
    }
    return list;
}

}  // namespace glimmer::cli
