#pragma once
// The process's private work folder. Fixed names in a shared temporary folder
// would let another local user plant links there, so each process makes its
// own folder (mode 0700) inside the temporary folder and removes it, with
// everything still in it, when the object goes away.

#include <string>
#include <vector>

namespace glimmer {

// Where temporary files may go, in order: TEMP as it stands when it names an
// existing absolute folder, then TMPDIR (same test), then /tmp.
std::vector<std::string> TemporaryFolderCandidates();
// The first of them.
std::string TemporaryFolder();

class PrivateWorkFolder {
public:
    // Makes the folder in the first temporary folder that takes it (see
    // TemporaryFolderCandidates); throws std::runtime_error with every
    // reason when none does.
    PrivateWorkFolder();
    // Makes the folder in parent; throws std::system_error when it cannot.
    explicit PrivateWorkFolder(const std::string& parent);
    ~PrivateWorkFolder();
    PrivateWorkFolder(const PrivateWorkFolder&) = delete;
    PrivateWorkFolder& operator=(const PrivateWorkFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Removes the work folders that processes of ours which are gone left in
// the temporary folders (see DeadRunLeftovers.h); returns how many. The
// folders are named "glimmerdoc-<pid>-XXXXXX" for this.
std::size_t RemoveDeadWorkFolders();

// Makes a fresh private folder (mode 0700) inside parent and returns its path.
// Throws std::system_error on failure.
std::string MakePrivateFolder(const std::string& parent, const std::string& prefix);

}  // namespace glimmer
