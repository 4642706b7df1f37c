/*
 * Turns the text of --min-pixels and --types into values the picture filter can hold. Both parsers
 * print nothing: a bad value comes back as nullopt or as unknownWord, and ParseCommandLine words
 * the message.
 */
#include "FilterArguments.h"

#include <algorithm>
#include <charconv>

#include "PictureFilter.h"

namespace glimmer::cli {

namespace {

std::optional<std::uint32_t> Number(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits that fit 32 bits: "64px" stops before its end, "-1" does not
    // start with a digit and 4294967296 is out of range.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<PixelSize> ParsePixelSize(std::string_view text) {
    // Splits at the first x only, so in "640x480x2" the height is "480x2", which Number refuses;
    // "640x" fails on its empty height.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) {
        std::optional<std::uint32_t> side = Number(text);
        if (!side) return std::nullopt;
        return PixelSize{*side, *side};
    }
    std::optional<std::uint32_t> width = Number(text.substr(0, x));
    std::optional<std::uint32_t> height = Number(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return PixelSize{*width, *height};
}

MediaTypeList ParseMediaTypes(std::string_view list) {
    MediaTypeList parsed;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view word = Trimmed(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (word.empty()) continue;
        std::optional<std::string> type = MediaTypeForWord(word);
        if (!type) {
            parsed.unknownWord = std::string(word);
            return parsed;
        }
        // Compared after the word is mapped, so two words for one media type add it once.
        if (std::find(parsed.types.begin(), parsed.types.end(), *type) == parsed.types.end())
            parsed.types.push_back(std::move(*type));
    }
    return parsed;
}

}  // namespace glimmer::cli
