#pragma once
// Which objects of a compiled help file are pictures: the rule of the engine's
// help route, which moves them out of what hh unpacked, and of hh
// -decompile -pictures, which writes only them. One rule for both, so the two
// can never disagree on a name.
//
// A picture's name ends in one of .jpg jpeg .gif .png .wmf .emf .svg .bmp
// (its last four characters, in any letter case); TIFF is not among them.

#include <array>
#include <string_view>

namespace glimmer {

inline bool IsHelpPictureName(std::string_view path) {
    constexpr std::array<std::string_view, 8> kSuffixes = {".jpg", "jpeg", ".gif", ".png",
                                                           ".wmf", ".emf", ".svg", ".bmp"};
    if (path.size() < 4) return false;
    char last[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = path[path.size() - 4 + i];
        last[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (std::string_view suffix : kSuffixes)
        if (suffix == std::string_view(last, 4)) return true;
    return false;
}

}  // namespace glimmer
