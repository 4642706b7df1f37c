#pragma once
// The documents of a run written down once and read back as often as the
// run needs them, so that a list of a million paths lives on disk (in the
// run's private work folder), not in memory.

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace glimmer::cli {

class PathSpool {
public:
    // Creates the spool file `path` (replacing one there). Throws
    // std::system_error when it cannot.
    explicit PathSpool(std::string path);
    ~PathSpool();
    PathSpool(const PathSpool&) = delete;
    PathSpool& operator=(const PathSpool&) = delete;

    // Adds a path (no NUL in it). Throws std::system_error on a write error.
    void Add(const std::string& documentPath);
    std::size_t Count() const { return count_; }

    // Reads the paths in the order added, from the first, each time it is
    // made; the spool must outlive it.
    class Reader {
    public:
        explicit Reader(const PathSpool& spool);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        std::optional<std::string> Next();

    private:
        std::FILE* file_ = nullptr;
        char* line_ = nullptr;
        std::size_t capacity_ = 0;
    };
    // Ends the writing; Readers may be made after it.
    void Close();

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace glimmer::cli
