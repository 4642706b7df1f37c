#pragma once
// Which files Glimmerdoc takes as documents, and which archive entries and
// unpacked files it takes as pictures. All tests look at the lower-cased last
// four characters of a name.

#include <string>
#include <string_view>

namespace glimmer {

// The batch list's extension list, one text, and the open dialogs' pattern.
extern const std::string_view kSupportedExtensionList;
extern const std::string_view kSupportedDocumentsPattern;  // "*.doc;*.dot;..."

// The batch page's extension test: the last four characters of the
// lower-cased path occur anywhere in the extension list, so ".DOCX", "ages"
// (.pages) and even "weekly.wages" pass, ".txt" does not.
bool PassesExtensionTest(const std::string& path);

// The container route's picture suffixes (.jpg jpeg .gif .png .tif tiff .wmf
// .emf .svg .bmp), tested against the last four characters of a bare name.
bool IsContainerPictureName(const std::string& fileName);

// The compiled-help route's picture suffixes: the same without TIFF.
bool IsHelpPictureName(const std::string& path);

// True when a lower-cased archive directory holds one of the preview-folder
// words (thumbnail, thumbs, quicklook, previews).
bool IsPreviewFolder(const std::string& directory);

}  // namespace glimmer
