/*
 * Reads the kernel's link to the running program and returns its folder, or "" on error.
 */
#include "AppFolder.h"

#include <filesystem>
#include <system_error>

namespace glimmer {
std::string ApplicationFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}
}  // namespace glimmer
