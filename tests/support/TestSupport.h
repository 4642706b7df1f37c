#pragma once
// Shared helpers of the tests: a temporary folder, files, and ZIP fixtures
// written with libzip.

#include <filesystem>
#include <string>
#include <vector>

namespace glimmer::test {

// A fresh folder, removed with everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);

// Sorted names of the entries of a folder, hidden ones included; with
// recursive, relative paths of every file below it.
std::vector<std::string> ListFolder(const std::filesystem::path& folder, bool recursive = false);

struct ZipEntry {
    std::string name;      // stored path; a name ending in '/' is a folder entry
    std::string content;
    bool store = false;    // stored instead of deflated
    bool encrypt = false;  // AES-256 with the password "secret"
};
// Writes a ZIP archive with the entries in this order.
void WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

// Bytes that look like a picture of a given kind, distinct per seed.
std::string PictureBytes(const std::string& seed);

}  // namespace glimmer::test
