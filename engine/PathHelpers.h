#pragma once
// Small helpers that cut a path into folder, file name and base name, and
// create folder trees. The string helpers do no normalisation: they look only
// at the last '/' and the last '.', so "/" and "" behave as the window's
// fields expect (a root folder "/" loses its slash and becomes "", and a join
// with one '/' still lands in the root).

#include <string>
#include <string_view>

namespace glimmer {

// The folder part up to and including the last '/'; "" when there is none.
std::string GetParentFolder(const std::string& path);

// Like GetParentFolder, but one trailing '/' is ignored first, so a folder
// path gives the folder above it.
std::string GetContainingFolder(const std::string& path);

// The file name without folder and without its last dot suffix. A '/' in the
// very first place does not count as a separator; a name that starts with
// its only dot has no base ("").
std::string GetBaseName(const std::string& path);

// The part after the last '/'; the path unchanged when it has no '/' or only
// one in the first place.
std::string GetFileName(const std::string& path);

// The part after the last '/', always (the name a list shows for a path).
std::string GetDisplayName(const std::string& path);

// Linux has no short names and the tools get their arguments as a list, so
// the "short form" of an existing path is the path itself; "" when nothing
// exists there or the path is empty.
std::string GetShortPath(const std::string& path);

// Creates the folder and every missing parent, from the top down. Does
// nothing when the folder exists. Throws std::system_error when a folder
// cannot be made (no permission, a file in the way, a relative path without
// an existing ancestor).
void CreateFolderTree(const std::string& path);

// True when path names an existing folder (following links).
bool FolderExists(const std::string& path);
// True when path names an existing file that is not a folder (following links).
bool FileExists(const std::string& path);

// Joins a folder and a name with exactly one '/' as the engine does:
// folder + "/" + name. An empty folder stands for the root.
std::string JoinPath(const std::string& folder, const std::string& name);

// text with its ASCII letters lower-cased (other bytes as they are): names
// inside documents compare without regard to letter case, whatever the locale.
std::string LowerAscii(std::string_view text);

// Lower-cased last four characters of a path (the whole path when shorter):
// the document suffix and the picture suffix tests all use this.
std::string LastFourLower(const std::string& text);

}  // namespace glimmer
