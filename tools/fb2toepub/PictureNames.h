#pragma once
// File names and media types for the pictures of a book.
//
// A picture is named by its <binary> id, which whoever made the file chose:
// every name passes through the project's name choke point, and a name that
// is unsafe, not allowed in an EPUB, or already taken gets a generated one.

#include <set>
#include <string>
#include <string_view>

namespace fb2toepub {

// ".jpg" for image/jpeg and so on; empty for a type we do not know.
// Parameters ("image/png; x=y") and letter case are ignored.
std::string ExtensionForMediaType(std::string_view mediaType);

// The picture type that the bytes begin with; empty when none is recognised.
std::string SniffMediaType(std::string_view bytes);

// The media type for the manifest: what the bytes are when recognisable,
// else the declared content-type when it is an image type, else
// application/octet-stream.
std::string ChooseMediaType(std::string_view declared, std::string_view bytes);

// Whether a name already ends in a picture extension (.jpg, .PNG, ...).
bool HasPictureExtension(std::string_view name);

// The types that every EPUB reading system shows without a fallback.
bool IsCoreImageType(std::string_view mediaType);

class PictureNamer {
public:
    // The name for a binary: its id, with the extension of its type added
    // when the id has none; or "picture-N" plus that extension when the id
    // is unsafe or the name is taken (compared without letter case, as
    // case-insensitive file systems will).
    std::string nameFor(std::string_view id, std::string_view extension);

private:
    bool taken(const std::string& name) const;

    std::set<std::string> used_;  // lower-cased
    unsigned next_ = 1;
};

}  // namespace fb2toepub
