#pragma once
// Lists the files and/or subfolders below a folder.

#include <functional>
#include <string>
#include <vector>

namespace glimmer {

struct FolderListing {
    bool files = true;
    bool folders = false;
    bool recurse = true;
    // Names that begin with a dot are left out unless this is set.
    bool includeHidden = false;
};

// Per folder: with files, each file of the folder joined to the folder's
// path; then, per subfolder, with folders its path and with recurse at once
// its own content, depth first. Symbolic links to folders are not descended
// into (a link to a file counts as that file), and each folder's entries
// come in byte order of their names so that listings are the same on every
// file system. Never throws: an unreadable folder adds nothing.
std::vector<std::string> ListFolderContent(const std::string& folder, const FolderListing& what);
// The same paths in the same order, each handed over as it is found: a tree
// of a million files costs the names of one folder at a time.
void VisitFolderContent(const std::string& folder, const FolderListing& what,
                        const std::function<void(std::string)>& visit);

}  // namespace glimmer
