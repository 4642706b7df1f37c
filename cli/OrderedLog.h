#pragma once
// The text log of a run: one line per document, in the order of the inputs
// while the documents finish in any order, and with --verbose a line per
// picture written below it.

#include <mutex>
#include <set>
#include <string>

#include "ExtractionJob.h"
#include "ProgressBar.h"

namespace glimmer::cli {

// "[report (2).docx] 2 images extracted!\n" (" (1 left out)" before the line
// end when the filter left any out), then with verbose per picture
// "  /out/report (2).docx-image1.png <- word/media/image1.png [body] (20417 bytes)\n"
// (in brackets where the document shows it, when that is known),
// and per picture left out the same with ": left out: ..." before its end.
// onTerminal: names are shown quoted when they hold control characters.
std::string DocumentLogText(const ExtractionJob& job, bool verbose, bool onTerminal = false);

class OrderedLog {
public:
    // listing: each document is printed as --list shows it. onTerminal: the
    // lines go to a terminal (see ShownName).
    OrderedLog(ProgressBar& printer, const JobList& jobs, bool verbose, bool listing = false,
               bool onTerminal = false)
        : printer_(printer), jobs_(jobs), verbose_(verbose), listing_(listing), onTerminal_(onTerminal) {}
    // Job `index` (1-based) is done: prints it and every later one that is
    // done too, as soon as all before them are printed. Thread-safe.
    void Finished(int index);

private:
    ProgressBar& printer_;
    const JobList& jobs_;
    bool verbose_;
    bool listing_;
    bool onTerminal_;
    std::mutex mutex_;
    std::set<int> done_;  // finished jobs not printed yet
    int next_ = 1;
};

}  // namespace glimmer::cli
