#include "DeadRunLeftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "FileDescriptor.h"

namespace glimmer {

namespace {

// The decimal number at the start of text (no sign, no leading zero), with
// how many characters it took; 0 when there is none or it is too large.
pid_t LeadingPid(std::string_view text, std::size_t& length) {
    if (text.empty() || text[0] < '1' || text[0] > '9') return 0;
    pid_t pid = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc() || pid <= 0) return 0;
    length = static_cast<std::size_t>(end - text.data());
    return pid;
}

// When the process started, in seconds since the epoch; -1 when that cannot
// be read. /proc/<pid>/stat gives it in clock ticks since the boot, whose
// time /proc/stat gives.
double ProcessStart(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold blanks and parentheses.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    // After the name: state is field 3, the start time field 22.
    for (int number = 3; number < 22; ++number) fields >> field;
    unsigned long long ticks = 0;
    if (!(fields >> ticks)) return -1;
    std::ifstream system("/proc/stat");
    std::string key;
    long long bootTime = -1;
    while (system >> key)
        if (key == "btime") {
            system >> bootTime;
            break;
        }
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (bootTime < 0 || perSecond <= 0) return -1;
    return static_cast<double>(bootTime) + static_cast<double>(ticks) / static_cast<double>(perSecond);
}

// File systems whose files other machines write too.
bool OnNetworkFileSystem(int fd) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return true;
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0x6969:      // NFS
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x517B:      // SMB
        case 0x5346414F:  // AFS
        case 0x00C36400:  // Ceph
        case 0x65735546:  // FUSE (sshfs and the like)
        case 0x01021997:  // 9p
            return true;
        default:
            return false;
    }
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Calls remove(folderFd, name, st) for each entry of folder whose owner
// (found by owner(name)) is gone; returns how many it removed.
template <typename Owner, typename Remove>
std::size_t RemoveDead(const std::string& folder, Owner owner, Remove remove) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid() || OnNetworkFileSystem(fd.get())) return 0;
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(::dup(fd.get())));
    if (!dir) return 0;
    std::size_t removed = 0;
    const uid_t me = ::geteuid();
    while (dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        const pid_t pid = owner(name);
        if (pid == 0) continue;
        struct stat st {};
        if (::fstatat(fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != me) continue;
        if (!OwnerIsGone(pid, st.st_mtime)) continue;
        if (remove(fd.get(), name, st)) ++removed;
    }
    return removed;
}

}  // namespace

pid_t PartFileOwner(const std::string& name) {
    const std::string_view head = ".glimmerdoc-", tail = ".part";
    std::string_view rest(name);
    if (rest.substr(0, head.size()) != head) return 0;
    rest.remove_prefix(head.size());
    std::size_t length = 0;
    const pid_t pid = LeadingPid(rest, length);
    if (pid == 0 || length >= rest.size() || rest[length] != '-') return 0;
    rest.remove_prefix(length + 1);
    if (rest.size() <= tail.size() || rest.substr(rest.size() - tail.size()) != tail) return 0;
    rest.remove_suffix(tail.size());
    for (char c : rest)
        if (c < '0' || c > '9') return 0;
    return pid;
}

pid_t WorkFolderOwner(const std::string& name, const std::string& prefix) {
    std::string_view rest(name);
    if (prefix.empty() || rest.substr(0, prefix.size()) != prefix) return 0;
    rest.remove_prefix(prefix.size());
    std::size_t length = 0;
    const pid_t pid = LeadingPid(rest, length);
    // mkdtemp's six characters after the dash.
    if (pid == 0 || rest.size() != length + 7 || rest[length] != '-') return 0;
    return pid;
}

bool OwnerIsGone(pid_t pid, std::time_t written) {
    if (pid == ::getpid()) return false;
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    const double started = ProcessStart(pid);
    // The start time is known to a hundredth of a second and the boot time
    // to a second: a margin keeps a process that made the file from looking
    // younger than it.
    return started >= 0 && started > static_cast<double>(written) + 2.0;
}

std::size_t RemoveDeadPartFiles(const std::string& folder) {
    return RemoveDead(
        folder, PartFileOwner,
        [](int fd, const std::string& name, const struct stat& st) {
            return S_ISREG(st.st_mode) && ::unlinkat(fd, name.c_str(), 0) == 0;
        });
}

std::size_t RemoveDeadWorkFolders(const std::string& parent, const std::string& prefix) {
    return RemoveDead(
        parent, [&](const std::string& name) { return WorkFolderOwner(name, prefix); },
        [&](int, const std::string& name, const struct stat& st) {
            if (!S_ISDIR(st.st_mode)) return false;
            // remove_all does not follow links inside the folder.
            std::error_code ec;
            return std::filesystem::remove_all(std::filesystem::path(parent) / name, ec) > 0 && !ec;
        });
}

}  // namespace glimmer
