/*
 * Makes uniquely named work folders under the first temporary folder that accepts one, registers
 * them for emergency cleanup, and deletes them along with their object. The process id in each
 * name ties this to RemoveDeadWorkFolders, which searches the candidate folders for the same
 * prefix.
 */
#include "WorkFolder.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "DeadRunLeftovers.h"
#include "EmergencyCleanup.h"
#include "PathHelpers.h"

namespace glimmer {

std::vector<std::string> TemporaryFolderCandidates() {
    std::vector<std::string> candidates;
    for (const char* name : {"TEMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        // Only an absolute folder: a relative or empty value would put the
        // work folder wherever the process happens to be (the root, for a
        // program started from a menu).
        if (value && value[0] == '/' && FolderExists(value)) candidates.emplace_back(value);
    }
    // Added without a test, so the list is never empty and TemporaryFolder can take its front.
    candidates.emplace_back("/tmp");
    return candidates;
}

std::string TemporaryFolder() { return TemporaryFolderCandidates().front(); }

namespace {

constexpr const char* kWorkFolderPrefix = "glimmerdoc-";

// The process id in the name tells a later run whether its maker is gone.
std::string OwnWorkFolderPrefix() { return kWorkFolderPrefix + std::to_string(::getpid()) + "-"; }

}  // namespace

// Folders made under an explicit parent outside the candidates are not looked for.
std::size_t RemoveDeadWorkFolders() {
    std::size_t removed = 0;
    for (const std::string& parent : TemporaryFolderCandidates())
        removed += glimmer::RemoveDeadWorkFolders(parent, kWorkFolderPrefix);
    return removed;
}

std::string MakePrivateFolder(const std::string& parent, const std::string& prefix) {
    std::string pattern = parent;
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += prefix + "XXXXXX";
    // mkdtemp writes over the six X in place, so it needs a writable, null-terminated copy: "/tmp"
    // and "glimmerdoc-42-" give "/tmp/glimmerdoc-42-XXXXXX".
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(),
                                "cannot create a work folder in " + parent);
    return buffer.data();
}

PrivateWorkFolder::PrivateWorkFolder(const std::string& parent)
    : path_(MakePrivateFolder(parent, OwnWorkFolderPrefix())) {
    emergency::AddFolder(path_);
}

PrivateWorkFolder::PrivateWorkFolder() {
    std::string reasons;
    for (const std::string& parent : TemporaryFolderCandidates()) {
        try {
            path_ = MakePrivateFolder(parent, OwnWorkFolderPrefix());
            emergency::AddFolder(path_);
            return;
        } catch (const std::system_error& e) {
            if (!reasons.empty()) reasons += "; ";
            reasons += e.what();
        }
    }
    // Reached only after each candidate has failed, so reasons holds at least one message.
    throw std::runtime_error(reasons);
}

PrivateWorkFolder::~PrivateWorkFolder() {
    emergency::RemoveFolder(path_);
    // The error_code overload keeps a file system failure from throwing out of the destructor;
    // what could not be deleted stays behind.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace glimmer
