#pragma once
// The bounds of streaming one archive entry to a file, shared by the
// archive readers: how many bytes it may still write, and the stop.

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace glimmer {

struct ExtractionBounds {
    std::uint64_t maxBytes = UINT64_MAX;      // the entry may not write more than this
    const std::atomic<bool>* stop = nullptr;  // looked at between chunks
};

// An extraction cut short on purpose: the output limit was reached, or a
// stop was asked for. The partial file is removed.
class ExtractionCut : public std::runtime_error {
public:
    enum class Why { OutputLimit, Stopped };
    ExtractionCut(Why why, const std::string& message) : std::runtime_error(message), why_(why) {}
    Why why() const { return why_; }

private:
    Why why_;
};

}  // namespace glimmer
