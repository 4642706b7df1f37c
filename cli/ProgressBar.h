#pragma once
// A one-line progress bar on a terminal, "[#####.....] 12/40 documents", and
// the one way to print while it may be drawn: every line of a run goes
// through Print, which takes the bar away first and draws it again after,
// so that no line is ever written over it or after a half line of it.

#include <mutex>
#include <ostream>
#include <string_view>

namespace glimmer::cli {

class ProgressBar {
public:
    // The bar is drawn on err only when shown (err is a terminal and the run
    // is not quiet), so nothing of it reaches a pipe or a file. outOnTerminal
    // says that out goes to the same terminal, so that the bar must make way
    // for out's lines too.
    ProgressBar(std::ostream& out, std::ostream& err, int total, bool shown, bool outOnTerminal)
        : out_(out), err_(err), total_(total), shown_(shown && total > 0), outOnTerminal_(outOnTerminal) {}

    enum class Stream { Out, Err };
    // Prints text (whole lines, each ending in '\n') on out or err. Thread-safe.
    void Print(Stream stream, std::string_view text);
    // Draws the bar at 0 of total.
    void Start();
    // Counts one more finished document and redraws. Thread-safe.
    void Advance();
    // Clears the bar for good; later Prints just print.
    void Finish();

private:
    void Draw();
    void Clear();
    std::ostream& out_;
    std::ostream& err_;
    int total_;
    int done_ = 0;
    bool shown_;
    bool outOnTerminal_;
    bool drawn_ = false;
    std::mutex mutex_;
};

}  // namespace glimmer::cli
