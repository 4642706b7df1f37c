#pragma once
// Helpers of the b2x tests: temporary folders, running the built tools,
// reading the packages they write.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace b2x::test {

std::filesystem::path dataPath(const std::string& relative);

// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> entries() const;

  private:
    std::filesystem::path path_;
};

struct RunResult {
    int exitCode = -1;
    std::string err;
};

// Runs a program with arguments (no shell), capturing its stderr.
RunResult run(const std::string& program, const std::vector<std::string>& args);
inline RunResult doc2x(const std::vector<std::string>& args) { return run(B2X_DOC2X, args); }
inline RunResult ppt2x(const std::vector<std::string>& args) { return run(B2X_PPT2X, args); }

std::vector<std::uint8_t> readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::string sha256(const std::uint8_t* data, std::size_t size);

// The entries of a ZIP archive in archive order, with their contents.
struct ZipEntry {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};
std::vector<ZipEntry> readZip(const std::filesystem::path& path);

}  // namespace b2x::test
