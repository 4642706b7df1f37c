/*
 * Keeps a list of paths in a file, each ended by a NUL, which no path can contain, so newlines in
 * names do no harm. The order is Add, then Close, then any number of Readers; the destructor
 * deletes the file.
 */
#include "PathSpool.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace glimmer::cli {

PathSpool::PathSpool(std::string path) : path_(std::move(path)) {
    file_ = std::fopen(path_.c_str(), "wbe");
    if (!file_) throw std::system_error(errno, std::generic_category(), "cannot create " + path_);
}

PathSpool::~PathSpool() {
    if (file_) std::fclose(file_);
    ::unlink(path_.c_str());
}

void PathSpool::Add(const std::string& documentPath) {
    // The extra byte is the NUL that c_str() ends with.
    if (std::fwrite(documentPath.c_str(), 1, documentPath.size() + 1, file_) != documentPath.size() + 1)
        throw std::system_error(errno, std::generic_category(), "cannot write " + path_);
    ++count_;
}

void PathSpool::Close() {
    if (!file_) return;
    const int failed = std::fclose(file_);
    // Cleared before the throw, so that the destructor does not close the file twice.
    file_ = nullptr;
    if (failed != 0) throw std::system_error(errno, std::generic_category(), "cannot write " + path_);
}

PathSpool::Reader::Reader(const PathSpool& spool) {
    file_ = std::fopen(spool.path_.c_str(), "rbe");
    if (!file_) throw std::system_error(errno, std::generic_category(), "cannot read " + spool.path_);
}

PathSpool::Reader::~Reader() {
    // getdelim allocates and grows this buffer with malloc, hence free.
    std::free(line_);
    if (file_) std::fclose(file_);
}

std::optional<std::string> PathSpool::Reader::Next() {
    const ssize_t read = ::getdelim(&line_, &capacity_, '\0', file_);
    if (read <= 0) return std::nullopt;
    return std::string(line_, static_cast<std::size_t>(read) - 1);
}

}  // namespace glimmer::cli
