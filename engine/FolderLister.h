#pragma once
// Lists the files and/or subfolders below a folder into a ListEmu.

#include <string>

#include "ListEmu.h"

namespace glimmer {

// Appends to OutputList (which is not cleared): with bFiles, each file of sFol
// joined to the folder's path; then, per subfolder, with bFolders its path and
// with bRecurse at once its own content, depth first. Hidden names (a leading
// '.') are left out, symbolic links to folders are not descended into, and
// each folder's entries come in byte order of their names so that listings
// are the same on every file system. Never throws: an unreadable folder adds
// nothing, and what was added before a failure stays.
void RecursiveGetFolderContent(const std::string& sFol, ListEmu& OutputList, bool bFiles,
                               bool bFolders, bool bRecurse);

}  // namespace glimmer
