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

// "[report (2).docx] 2 images extracted!\n", then with verbose per picture
// "  /out/report (2).docx-image1.png <- word/media/image1.png (20417 bytes)\n".
std::string DocumentLogText(const ExtractionJob& job, bool verbose);

class OrderedLog {
public:
    OrderedLog(ProgressBar& printer, const JobList& jobs, bool verbose)
        : printer_(printer), jobs_(jobs), verbose_(verbose) {}
    // Job `index` (1-based) is done: prints it and every later one that is
    // done too, as soon as all before them are printed. Thread-safe.
    void Finished(int index);

private:
    ProgressBar& printer_;
    const JobList& jobs_;
    bool verbose_;
    std::mutex mutex_;
    std::set<int> done_;  // finished jobs not printed yet
    int next_ = 1;
};

}  // namespace glimmer::cli
