/*
 * Writes one checksum line per picture to a file that stays open as long as the Manifest. Add
 * builds the lines of a whole job first, with ListedPath choosing relative or absolute paths, and
 * then writes them unbuffered.
 */
#include "Manifest.h"

#include "Sha256.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace glimmer {

namespace fs = std::filesystem;

Manifest::Manifest(const std::string& file, Mode mode, const std::string& outputFolder)
    : file_(file),
      fd_(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::Append ? O_APPEND : O_TRUNC), 0666)) {
    if (!fd_.valid()) throw std::system_error(errno, std::generic_category(), "cannot open " + file);
    if (!outputFolder.empty()) folder_ = fs::absolute(outputFolder).lexically_normal().string();
}

std::string Manifest::ListedPath(const std::string& picturePath) const {
    const fs::path path = fs::absolute(picturePath).lexically_normal();
    if (folder_.empty()) return path.string();
    // Below the folder: the rest of the path; elsewhere (never, for a
    // picture of the run) absolute, which sha256sum -c checks as well.
    const fs::path relative = path.lexically_relative(folder_);
    // A picture at /tmp/a.png with folder /out would give ../tmp/a.png; the leading ".." marks it
    // as outside, so it is listed absolute.
    if (relative.empty() || *relative.begin() == "..") return path.string();
    return relative.string();
}

void Manifest::Add(const ExtractionJob& job) {
    std::string lines;
    for (const WrittenPicture& picture : job.Pictures) lines += Sha256SumLine(picture.Sha256, ListedPath(picture.Path));
    const char* p = lines.data();
    std::size_t left = lines.size();
    while (left > 0) {
        // write may take only part of the lines, so the loop goes on from where it stopped. A
        // result of 0 is reported as a full disk instead of being tried forever.
        const ssize_t n = ::write(fd_.get(), p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::system_error(n < 0 ? errno : ENOSPC, std::generic_category(), "cannot write " + file_);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace glimmer
