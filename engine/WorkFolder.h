#pragma once
// The process's private work folder. Fixed names in a shared temporary folder
// would let another local user plant links there, so each process makes its
// own folder (mode 0700) inside the temporary folder and removes it, with
// everything still in it, when the object goes away.

#include <string>

namespace glimmer {

// TEMP as it stands when it names an existing folder, else TMPDIR (same
// test), else /tmp.
std::string TemporaryFolder();

class PrivateWorkFolder {
public:
    // Throws std::system_error when the folder cannot be made.
    explicit PrivateWorkFolder(const std::string& parent = TemporaryFolder());
    ~PrivateWorkFolder();
    PrivateWorkFolder(const PrivateWorkFolder&) = delete;
    PrivateWorkFolder& operator=(const PrivateWorkFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Makes a fresh private folder (mode 0700) inside parent and returns its path.
// Throws std::system_error on failure.
std::string MakePrivateFolder(const std::string& parent, const std::string& prefix);

}  // namespace glimmer
