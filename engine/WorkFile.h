#pragma once
// A file of the job's work folder that lives as long as this object: removed
// when it goes, whether the reading that used it ended well or not.

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace glimmer {

class WorkFile {
public:
    explicit WorkFile(std::string path) : path_(std::move(path)) {}
    ~WorkFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace glimmer
