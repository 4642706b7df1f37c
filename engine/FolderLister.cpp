/*
 * Walks a folder tree and hands the wanted paths to a callback. One recursive function does the
 * work: the visiting entry point passes the caller's callback on, the listing one a callback that
 * fills a vector, so both give the same order.
 */
#include "FolderLister.h"

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace glimmer {

namespace {

void ListInto(const std::string& folder, const FolderListing& what, const std::function<void(std::string)>& into) {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    {
        // Lives only in this block, so the directory is closed before the recursion and a deep
        // tree does not use up file descriptors.
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
        if (!dir) return;
        while (dirent* entry = ::readdir(dir.get())) {
            std::string name = entry->d_name;
            if (name.empty() || name == "." || name == "..") continue;
            if (name.front() == '.' && !what.includeHidden) continue;
            std::string path = folder;
            if (path.empty() || path.back() != '/') path += '/';
            path += name;
            struct stat st {};
            // lstat shows a link as a link, which the branches below rely on; an entry that is
            // already gone is skipped.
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
    // The paths share the folder as prefix, so sorting them sorts by name.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    if (what.files)
        for (std::string& file : files) into(std::move(file));
    // Drops this folder's file paths before the descent, so they do not pile up level by level.
    files = {};
    for (const std::string& sub : folders) {
        if (what.folders) into(sub);
        if (what.recurse) ListInto(sub, what, into);
    }
}

}  // namespace

void VisitFolderContent(const std::string& folder, const FolderListing& what,
                        const std::function<void(std::string)>& visit) {
    ListInto(folder, what, visit);
}

std::vector<std::string> ListFolderContent(const std::string& folder, const FolderListing& what) {
    std::vector<std::string> listing;
    ListInto(folder, what, [&](std::string path) { listing.push_back(std::move(path)); });
    return listing;
}

}  // namespace glimmer
