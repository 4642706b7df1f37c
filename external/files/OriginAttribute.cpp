#include "OriginAttribute.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "FileDescriptor.h"

namespace glimmer {

std::string FileUrl(const std::string& absolutePath) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : absolutePath) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (unreserved) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

std::string ResolvedPath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path real = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    if (ec) real = std::filesystem::absolute(path, ec).lexically_normal();
    return real.string();
}

std::string ResolvedFolders::Resolve(const std::string& path) {
    // Resolving asks the file system once per component of the path; the
    // documents of a batch share a few folders, so each folder is resolved
    // once and a document that is no link is its folder's plus its name.
    std::error_code ec;
    const std::filesystem::path spelled = std::filesystem::absolute(path, ec);
    const std::string name = spelled.filename().string();
    struct stat st {};
    if (ec || name.empty() || name == "." || name == ".." || ::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return ResolvedPath(path);
    const std::string folder = spelled.parent_path().string();
    std::string resolvedFolder;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (const auto it = folders_.find(folder); it != folders_.end()) resolvedFolder = it->second;
    }
    if (resolvedFolder.empty()) {
        resolvedFolder = ResolvedPath(folder);
        std::lock_guard<std::mutex> lock(mutex_);
        if (folders_.size() >= 4096) folders_.clear();  // a bound, not a map of the whole tree
        folders_.emplace(folder, resolvedFolder);
    }
    return resolvedFolder == "/" ? "/" + name : resolvedFolder + "/" + name;
}

std::string DocumentUrl(const std::string& documentPath) { return FileUrl(ResolvedPath(documentPath)); }

std::string ResolvedFolders::DocumentUrl(const std::string& documentPath) { return FileUrl(Resolve(documentPath)); }

bool OriginAttributes::Write(int fd, const std::string& url) const {
    if (::fsetxattr(fd, kOriginAttribute, url.data(), url.size(), 0) == 0) return true;
    // No user attributes here (ENOTSUP), or none allowed to us: the picture
    // stays without an origin, as a copy onto such a file system would.
    return false;
}

OriginRead OriginAttributes::Read(int folderFd, const std::string& name) const {
    // Opened without blocking and without following a link: only a regular
    // file's attribute counts (a fifo planted at the name must not hang us).
    FileDescriptor fd(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return {};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    // Most URLs fit the first buffer; a long path's (file systems such as
    // XFS keep values up to 64 KiB) is read at its own size, so that its
    // document still knows its pictures when it runs again.
    std::string value(4096, '\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t n = ::fgetxattr(fd.get(), kOriginAttribute, value.data(), value.size());
        if (n >= 0) {
            value.resize(static_cast<std::size_t>(n));
            return {OriginRead::Kind::Known, std::move(value)};
        }
        if (errno == ENOTSUP) return {OriginRead::Kind::Unsupported, {}};
        if (errno != ERANGE) return {};
        const ssize_t size = ::fgetxattr(fd.get(), kOriginAttribute, nullptr, 0);
        if (size < 0) return {};
        value.assign(static_cast<std::size_t>(size), '\0');
    }
    return {};
}

}  // namespace glimmer
