#pragma once
// The pictures a run has kept, by their content, so that a later copy of the
// same bytes can be left out and pointed at the first. One object serves
// every job of a run, on any thread.

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace glimmer {

class SeenPictures {
public:
    // The path of a kept picture whose bytes are those of file. When there is
    // none, file's bytes are remembered as kept under keptPath (the name the
    // report gives it) and nothing is returned. A file that cannot be read is
    // never taken for a copy.
    std::optional<std::string> CopyOf(const std::string& file, const std::string& keptPath);

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::string> kept_;  // SHA-256 of the bytes -> kept path
};

}  // namespace glimmer
