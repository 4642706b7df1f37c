#pragma once
// Shared helpers of the tests: a temporary folder, files, ZIP fixtures
// written with libzip, and running a built program.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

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

// Every file below folder (hidden ones and links too) by its relative path,
// with its bytes; a link shows as "-> target". Empty when there is no folder.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& folder);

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

// What a program run through RunProgram did.
struct ProgramRun {
    int exitCode = -1;  // a crash shows as 128 + the signal, never as an exit code
    std::string out;    // its stdout
    std::string err;    // its stderr
};

// Runs program with arguments (no shell, no time limit) and waits for it;
// with stdinText, that text is its standard input. Throws
// std::runtime_error when it cannot be started.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::optional<std::string>& stdinText = std::nullopt);

// Waits for the child pid until the deadline and kills it when it has not
// ended by then. Returns its exit status, 128 + the signal that ended it,
// or -1 when it had to be killed.
int WaitForExit(pid_t pid, std::chrono::steady_clock::time_point deadline);

// The lines of a text, without their line ends; a last line without one counts.
std::vector<std::string> Lines(const std::string& text);

}  // namespace glimmer::test
