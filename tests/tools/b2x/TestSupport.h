#pragma once
// Helpers of the b2x tests: the fixtures' folder and reading the packages
// the tools write.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../../support/TestSupport.h"
#include "PackageWriter.h"

namespace b2x::test {

std::filesystem::path dataPath(const std::string& relative);

// Temporary folders and running the built tools come from the shared test support.
using glimmer::test::ListFolder;
using glimmer::test::TempDir;
using RunResult = glimmer::test::ProgramRun;

inline RunResult run(const std::string& program, const std::vector<std::string>& args) {
    return glimmer::test::RunProgram(program, args);
}
inline RunResult doc2x(const std::vector<std::string>& args) { return run(B2X_DOC2X, args); }
inline RunResult ppt2x(const std::vector<std::string>& args) { return run(B2X_PPT2X, args); }

std::vector<std::uint8_t> readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::string sha256(const std::uint8_t* data, std::size_t size);

// The entries of a ZIP archive in archive order, with their contents.
struct ZipEntry {
    std::string name;
    std::vector<std::uint8_t> bytes;
    bool stored = false;  // kept as it is, not compressed
    std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};
std::vector<ZipEntry> readZip(const std::filesystem::path& path);

// Writes a compound file at path holding these top-level streams (libgsf).
void writeCompoundFile(const std::filesystem::path& path,
                       const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& streams);

// The text of the named part among parts; a test failure when there is none.
std::string partText(const std::vector<PackagePart>& parts, const std::string& name);

}  // namespace b2x::test
