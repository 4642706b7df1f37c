/*
 * Turns what a book says about a picture into a media type and a file name fit for an EPUB. Types
 * are settled from the leading bytes first and the declared type second, and one table maps a type
 * to its extension. PictureNamer then joins id and extension, checks the result, and falls back to
 * a numbered name. It remembers each name it gives, so one namer has to serve all the pictures of
 * a book.
 */
#include "PictureNames.h"

#include <SafeName.h>

#include <algorithm>
#include <array>
#include <utility>

namespace fb2toepub {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // Only ASCII letters change, whatever the locale, so the bytes of UTF-8 names stay intact.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return out;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kExtensions{{
    {"image/jpeg", ".jpg"},
    {"image/jpg", ".jpg"},
    {"image/pjpeg", ".jpg"},
    {"image/png", ".png"},
    {"image/gif", ".gif"},
    {"image/bmp", ".bmp"},
    {"image/x-ms-bmp", ".bmp"},
    {"image/tiff", ".tif"},
    {"image/svg+xml", ".svg"},
    {"image/webp", ".webp"},
    {"image/x-png", ".png"},
}};

// Beyond the choke point's rules: the characters that EPUB forbids in file
// names, and lengths that a file system would refuse once the engine
// extracts the picture.
bool AllowedInEpub(std::string_view name) {
    // The limit counts bytes, not characters, and includes the extension.
    if (name.size() > 200 || name.back() == '.') return false;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
        if (std::string_view("\"*:<>?\\|").find(c) != std::string_view::npos) return false;
    }
    return true;
}

}  // namespace

std::string ExtensionForMediaType(std::string_view mediaType) {
    // "Image/PNG ; x=y" is cut at the semicolon, trimmed and lower-cased to "image/png"; with no
    // semicolon, find gives npos and substr keeps the whole text.
    const std::string type = Lower(Trimmed(mediaType.substr(0, mediaType.find(';'))));
    for (const auto& [known, extension] : kExtensions) {
        if (type == known) return std::string(extension);
    }
    return {};
}

std::string SniffMediaType(std::string_view bytes) {
    auto starts = [&](std::string_view magic) { return bytes.substr(0, magic.size()) == magic; };
    if (starts("\xFF\xD8\xFF")) return "image/jpeg";
    if (starts("\x89PNG\r\n\x1A\n")) return "image/png";
    if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
    if (starts("BM")) return "image/bmp";
    // The length is given because the signatures hold a NUL: built from a plain literal, the
    // second would end after "MM" and match far too much.
    if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4)))
        return "image/tiff";
    if (starts("RIFF") && bytes.substr(8, 4) == "WEBP") return "image/webp";
    return {};
}

std::string ChooseMediaType(std::string_view declared, std::string_view bytes) {
    std::string sniffed = SniffMediaType(bytes);
    // The bytes win over the declaration, so a PNG declared as image/jpeg is listed as image/png.
    // SVG has no signature here and depends on its declared type.
    if (!sniffed.empty()) return sniffed;
    const std::string type = Lower(Trimmed(declared.substr(0, declared.find(';'))));
    if (!ExtensionForMediaType(type).empty()) {
        // Aliases are folded into one name, since IsCoreImageType compares exactly and would not
        // know image/pjpeg.
        return type == "image/jpg" || type == "image/pjpeg" ? "image/jpeg"
               : type == "image/x-png"                      ? "image/png"
               : type == "image/x-ms-bmp"                   ? "image/bmp"
                                                            : type;
    }
    return "application/octet-stream";
}

bool HasPictureExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A leading dot does not count as an extension, so an id of ".jpg" has one added.
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string extension = Lower(name.substr(dot));
    for (std::string_view known :
         {".jpg", ".jpeg", ".jpe", ".png", ".gif", ".bmp", ".tif", ".tiff", ".svg", ".webp"}) {
        if (extension == known) return true;
    }
    return false;
}

bool IsCoreImageType(std::string_view mediaType) {
    return mediaType == "image/jpeg" || mediaType == "image/png" || mediaType == "image/gif" ||
           mediaType == "image/svg+xml" || mediaType == "image/webp";
}

bool PictureNamer::taken(const std::string& name) const { return used_.count(Lower(name)) > 0; }

std::string PictureNamer::nameFor(std::string_view id, std::string_view extension) {
    std::string name(id);
    if (!HasPictureExtension(name)) name += extension;
    // The bare id must pass as well as the finished name, so adding an extension cannot rescue an
    // id that is refused by itself.
    if (!glimmer::IsSafeFileName(id) || !glimmer::IsSafeFileName(name) || !AllowedInEpub(name) || taken(name)) {
        // The counter never goes back. If "Picture-1.JPG" is already used, the first fallback for
        // ".jpg" is "picture-2.jpg".
        do {
            name = "picture-" + std::to_string(next_++) + std::string(extension);
        } while (taken(name));
    }
    // Only the remembered copy is lower-cased; the caller gets the name with its letter case kept.
    used_.insert(Lower(name));
    return name;
}

}  // namespace fb2toepub
