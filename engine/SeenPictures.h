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
    // The path of a kept picture whose bytes have the SHA-256 sha256 (as a
    // written picture carries it). When there is none, the digest is
    // remembered as kept under keptPath (the name the report gives it) and
    // nothing is returned. An empty digest (bytes not known) is never taken
    // for a copy.
    std::optional<std::string> CopyOf(const std::string& sha256, const std::string& keptPath);

private:
    std::mutex mutex_;
    // A cryptographic digest, so that two different pictures are never
    // taken for one, even when a document was made to look so.
    std::unordered_map<std::string, std::string> kept_;  // SHA-256 of the bytes -> kept path
};

}  // namespace glimmer
