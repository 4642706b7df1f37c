#include "FolderLister.h"

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace glimmer {

void RecursiveGetFolderContent(const std::string& sFol, ListEmu& OutputList, bool bFiles,
                               bool bFolders, bool bRecurse) {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(sFol.c_str()), ::closedir);
        if (!dir) return;
        while (dirent* entry = ::readdir(dir.get())) {
            std::string name = entry->d_name;
            if (name.empty() || name.front() == '.') continue;
            std::string path = sFol;
            if (path.empty() || path.back() != '/') path += '/';
            path += name;
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                folders.push_back(std::move(path));
            } else if (S_ISLNK(st.st_mode)) {
                // A link to a file counts as that file; a link to a folder is
                // not followed, so a link loop cannot run the listing forever.
                struct stat target {};
                if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode))
                    files.push_back(std::move(path));
            } else if (S_ISREG(st.st_mode)) {
                files.push_back(std::move(path));
            }
        }
    }
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    if (bFiles)
        for (const std::string& f : files) OutputList.AddItem(f);
    for (const std::string& folder : folders) {
        if (bFolders) OutputList.AddItem(folder);
        if (bRecurse) RecursiveGetFolderContent(folder, OutputList, bFiles, bFolders, bRecurse);
    }
}

}  // namespace glimmer
