#include "PathHelpers.h"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace glimmer {

std::string GetParentFolder(const std::string& path) {
    std::size_t p = path.rfind('/');
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string GetContainingFolder(const std::string& path) {
    std::string text = path;
    if (!text.empty() && text.back() == '/') text.pop_back();
    return GetParentFolder(text);
}

std::string GetBaseName(const std::string& path) {
    std::string name = path;
    std::size_t p = name.rfind('/');
    // Only a separator after the first character cuts (1-based p > 1).
    if (p != std::string::npos && p > 0) name = name.substr(p + 1);
    std::size_t d = name.rfind('.');
    if (d == std::string::npos) return name;
    return name.substr(0, d);
}

std::string GetFileName(const std::string& path) {
    std::size_t p = path.rfind('/');
    if (p == std::string::npos || p == 0) return path;
    return path.substr(p + 1);
}

std::string GetDisplayName(const std::string& path) {
    std::size_t p = path.rfind('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string GetShortPath(const std::string& path) {
    if (path.empty()) return {};
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? path : std::string();
}

bool FolderExists(const std::string& path) {
    struct stat st {};
    // The root, which the engine writes as "", is a folder too.
    const char* p = path.empty() ? "/" : path.c_str();
    return ::stat(p, &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

// The parent the way a file-system object names it: a trailing '/' is
// ignored, and the root has none.
std::string ParentFolderName(const std::string& path) {
    std::string text = path;
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    std::size_t p = text.rfind('/');
    if (p == std::string::npos) return {};
    if (p == 0) return text.size() > 1 ? "/" : std::string();
    return text.substr(0, p);
}

}  // namespace

void CreateFolderTree(const std::string& path) {
    // mkdir first: the usual folder is a new one in a folder that exists (a
    // folder per document of a batch), which then costs one call and no
    // look before it. Any failure looks whether the folder is there after all.
    // A relative path goes the careful way, from an ancestor that exists: it
    // is never made from the current folder.
    if (!path.empty() && path.front() == '/') {
        if (::mkdir(path.c_str(), 0777) == 0) return;
        const int error = errno;
        if (FolderExists(path)) return;
        if (error != ENOENT)
            throw std::system_error(error, std::generic_category(), "cannot create folder " + path);
    } else if (FolderExists(path)) {
        return;
    }
    std::string parent = ParentFolderName(path);
    if (parent.empty())
        throw std::system_error(ENOENT, std::generic_category(),
                                "cannot create folder " + path + ": no existing parent");
    CreateFolderTree(parent);
    if (::mkdir(path.c_str(), 0777) != 0 && !(errno == EEXIST && FolderExists(path)))
        throw std::system_error(errno, std::generic_category(), "cannot create folder " + path);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string LastFourLower(const std::string& text) {
    return LowerAscii(text.size() > 4 ? std::string_view(text).substr(text.size() - 4) : std::string_view(text));
}

}  // namespace glimmer
