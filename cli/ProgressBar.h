#pragma once
// A one-line progress bar on a terminal: "[#####.....]  12/40 documents".

#include <mutex>
#include <ostream>

namespace glimmer::cli {

class ProgressBar {
public:
    ProgressBar(std::ostream& out, int total, bool enabled) : out_(out), total_(total), enabled_(enabled) {}
    // Counts one more finished document and redraws. Thread-safe.
    void Advance();
    // Clears the line so that the next output starts clean.
    void Finish();

private:
    void Draw();
    std::ostream& out_;
    int total_;
    int done_ = 0;
    bool enabled_;
    std::mutex mutex_;
};

}  // namespace glimmer::cli
