/*
 * Maps lowercased entry paths to the archive's entries and turns references into paths that Find
 * can look up. ResolvePartReference cuts the reference, refuses one with a scheme, decodes it,
 * joins it to the base folder and then folds the segments. It does not consult the index, so a
 * resolved name may match no entry.
 */
#include "PackageIndex.h"

#include <vector>

#include "HexDigit.h"
#include "PathHelpers.h"

namespace glimmer {

namespace {

std::string PercentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape that is cut short or has a non-hex digit stays as written: "%4" and "%zz" pass
        // through, while "a%20b" becomes "a b".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigitValue(static_cast<unsigned char>(text[i + 1]));
            const int low = HexDigitValue(static_cast<unsigned char>(text[i + 2]));
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool HasScheme(std::string_view reference) {
    const std::size_t colon = reference.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const std::size_t slash = reference.find('/');
    return slash == std::string_view::npos || colon < slash;
}

}  // namespace

PackageIndex::PackageIndex(ZipReader& zip) : zip_(zip) {
    // emplace keeps the first of several entries whose paths differ only in case. The map points
    // into the reader's entries, so the reader must outlive the index.
    for (const ZipEntryInfo& entry : zip.entries()) byFoldedName_.emplace(LowerAscii(entry.path), &entry);
}

const ZipEntryInfo* PackageIndex::Find(std::string_view partName) const {
    const auto found = byFoldedName_.find(LowerAscii(partName));
    return found == byFoldedName_.end() ? nullptr : found->second;
}

std::string PartFolder(std::string_view partName) {
    const std::size_t slash = partName.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(partName.substr(0, slash + 1));
}

std::optional<std::string> ResolvePartReference(std::string_view baseFolder, std::string_view reference) {
    // Cut before decoding, so an escaped "%23" stays in the name as '#'.
    reference = reference.substr(0, reference.find_first_of("#?"));
    if (reference.empty() || HasScheme(reference)) return std::nullopt;
    std::string path = PercentDecoded(reference);
    if (path.empty()) return std::nullopt;
    if (path[0] != '/') path = std::string(baseFolder) + path;

    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(start, end - start);
        // Decoding came before the split, so "%2E%2E" climbs just as ".." does.
        if (segment == "..") {
            if (segments.empty()) return std::nullopt;
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    if (segments.empty()) return std::nullopt;
    std::string resolved;
    for (const std::string& segment : segments) resolved += (resolved.empty() ? "" : "/") + segment;
    return resolved;
}

}  // namespace glimmer
