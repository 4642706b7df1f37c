#include "DocumentKinds.h"

#include <array>

#include "PathHelpers.h"

namespace glimmer {

const std::string_view kSupportedExtensionList =
    ".doc .dot .ppt .pot .pps .docm .docx .dotm .dotx .potm .potx .pptm .pptx .ppsm .ppsx .sldm "
    ".xlsm .xlsx .xltm .xltx .odt .odp .ods .ott .odg .ots .otp .otg .pages .numbers .template "
    ".sxw .stw .sxc .stc .sxi .sti .epub .cbz .fb2 .xps .oxps .dwfx .chm .swf";

const std::string_view kSupportedDocumentsPattern =
    "*.doc;*.dot;*.ppt;*.pot;*.pps;*.docm;*.docx;*.dotm;*.dotx;*.potm;*.potx;*.pptm;*.pptx;"
    "*.ppsm;*.ppsx;*.sldm;*.xlsm;*.xlsx;*.xltm;*.xltx;*.odt;*.odp;*.ods;*.ott;*.odg;*.ots;*.otp;"
    "*.otg;*.pages;*.numbers;*.template;*.sxw;*.stw;*.sxc;*.stc;*.sxi;*.sti;*.epub;*.cbz;*.fb2;"
    "*.xps;*.oxps;*.dwfx;*.chm;*.swf";

bool PassesExtensionTest(const std::string& path) {
    return kSupportedExtensionList.find(LastFourLower(path)) != std::string_view::npos;
}

namespace {
constexpr std::array<std::string_view, 10> kContainerSuffixes = {
    ".jpg", "jpeg", ".gif", ".png", ".tif", "tiff", ".wmf", ".emf", ".svg", ".bmp"};
constexpr std::array<std::string_view, 8> kHelpSuffixes = {".jpg", "jpeg", ".gif", ".png",
                                                           ".wmf", ".emf", ".svg", ".bmp"};
constexpr std::array<std::string_view, 4> kPreviewWords = {"thumbnail", "thumbs", "quicklook",
                                                           "previews"};

template <std::size_t N>
bool OneOf(const std::string& value, const std::array<std::string_view, N>& table) {
    for (std::string_view s : table)
        if (value == s) return true;
    return false;
}
}  // namespace

bool IsContainerPictureName(const std::string& fileName) {
    return OneOf(LastFourLower(fileName), kContainerSuffixes);
}

bool IsHelpPictureName(const std::string& path) {
    return OneOf(LastFourLower(path), kHelpSuffixes);
}

bool IsPreviewFolder(const std::string& directory) {
    std::string lower = directory;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (std::string_view word : kPreviewWords)
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

}  // namespace glimmer
