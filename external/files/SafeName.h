#pragma once
// The one place where names that come from a document become file names.
//
// Archive entries, help-file objects and Flash ids are chosen by whoever made
// the document. Before such a name is joined to an output folder it passes
// here, so that no name can leave the folder, replace the folder itself, or
// hide a path separator.

#include <optional>
#include <string>
#include <string_view>

namespace glimmer {

// A bare file name from a document is safe when it is not empty, not "." or
// "..", and holds neither '/' nor a NUL character.
bool IsSafeFileName(std::string_view name);

// A relative path from a document (a/b/c.png) is safe when it is not
// absolute and every one of its '/'-separated parts is a safe file name
// (empty parts from doubled slashes are dropped). Returns the path with the
// empty parts dropped, or nothing when the path is unsafe.
std::optional<std::string> SafeRelativePath(std::string_view path);

}  // namespace glimmer
