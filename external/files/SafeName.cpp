/*
 * Cuts a relative path at its slashes, judges each non-empty part by its text alone, without
 * asking the file system, and joins the parts again; one refused part, even a harmless-looking
 * ".", refuses the whole path.
 */
#include "SafeName.h"

namespace glimmer {

bool IsSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<std::string> SafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return std::nullopt;
    std::string result;
    std::size_t start = 0;
    // For "a//b/" the result is "a/b": after the last slash start equals the size, and substr
    // still gives an empty part.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        std::string_view part = path.substr(start, slash - start);
        if (!part.empty()) {
            if (!IsSafeFileName(part)) return std::nullopt;
            if (!result.empty()) result += '/';
            result += part;
        }
        start = slash + 1;
    }
    if (result.empty()) return std::nullopt;
    return result;
}

}  // namespace glimmer
