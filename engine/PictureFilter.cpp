/*
 * Turns a user's word for a picture type into a media type, and decides for one complete picture
 * whether it is kept. The checks run one after another and the first that fails gives the reason;
 * only the duplicate check uses state, the SeenPictures handed in.
 */
#include "PictureFilter.h"

#include <algorithm>
#include <utility>

#include "DocumentKinds.h"
#include "PathHelpers.h"
#include "SeenPictures.h"

namespace glimmer {

std::optional<std::string> MediaTypeForWord(std::string_view word) {
    std::string lower = LowerAscii(word);
    if (lower.rfind("image/", 0) == 0) lower.erase(0, 6);
    // A dot or slash is refused because the word becomes the suffix of a made-up file name below:
    // "x.png" would otherwise pass as "png".
    if (lower.empty() || lower.find_first_of("./") != std::string::npos) return std::nullopt;
    // The types whose part after "image/" is no suffix of their own.
    static const std::pair<std::string_view, std::string_view> kSubtypes[] = {
        {"svg+xml", "image/svg+xml"}, {"x-pict", "image/x-pict"}, {"pict", "image/x-pict"}};
    for (const auto& [subtype, type] : kSubtypes)
        if (lower == subtype) return std::string(type);
    // Every other type the engine gives is named by a suffix it reads,
    // "png" as "jpg" or "tif": the same table decides both.
    std::string type = PictureMediaType("picture." + lower);
    if (type.empty()) return std::nullopt;
    return type;
}

const char* LeftOutReasonName(LeftOutReason why) {
    switch (why) {
        case LeftOutReason::MediaType: return "type";
        case LeftOutReason::Size: return "size";
        case LeftOutReason::Pixels: return "pixels";
        case LeftOutReason::Duplicate: return "duplicate";
    }
    return "";
}

FilterVerdict JudgePicture(const PictureFilter& filter, const WrittenPicture& picture, SeenPictures* seen) {
    if (!filter.MediaTypes.empty() &&
        std::find(filter.MediaTypes.begin(), filter.MediaTypes.end(), picture.MediaType) == filter.MediaTypes.end())
        return {LeftOutReason::MediaType, {}};
    // A picture of just MinBytes stays.
    if (picture.Bytes < filter.MinBytes) return {LeftOutReason::Size, {}};
    // A minimum of 0 leaves that direction unchecked: with 100 by 0, a picture of 200 by 1 passes
    // and one of 50 by 500 does not.
    if (filter.NeedsPixelSize() && picture.Pixels &&
        (picture.Pixels->Width < filter.MinPixels.Width || picture.Pixels->Height < filter.MinPixels.Height))
        return {LeftOutReason::Pixels, {}};
    if (filter.Dedup && seen)
        if (std::optional<std::string> first = seen->CopyOf(picture.Sha256, picture.Path))
            return {LeftOutReason::Duplicate, std::move(*first)};
    return {};
}

}  // namespace glimmer
