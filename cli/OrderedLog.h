#pragma once
// The text log of a run: one line per document, in the order of the inputs
// while the documents finish in any order, and with --verbose a line per
// picture written below it.

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "ExtractionJob.h"

namespace glimmer::cli {

// "[report (2).docx] 2 images extracted!\n" (" (1 left out)" before the line
// end when the filter left any out); a document that did not end cleanly
// says its status and why instead: "[report.docx] damaged: not a readable
// ZIP archive\n", "[comic.cbz] partial: 3 images extracted; <first note>\n".
// Then with verbose per picture
// "  /out/report (2).docx-image1.png <- word/media/image1.png [body] (20417 bytes)\n"
// (in brackets where the document shows it, when that is known),
// and per picture left out the same with ": left out: ..." before its end.
// onTerminal: names are shown quoted when they hold control characters.
std::string DocumentLogText(const ExtractionJob& job, bool verbose, bool onTerminal = false);

// Why a document did not end cleanly, in one line: its status and the
// failure's detail or its first note; "" for a clean one.
std::string TroubleLine(const ExtractionJob& job, bool onTerminal = false);

// Texts given per place in the list (from 1), put out in list order as soon
// as all before them are: every place must be given once, a place without
// text as "". Thread-safe; put is called under its lock.
class OrderedOutput {
public:
    explicit OrderedOutput(std::function<void(const std::string&)> put) : put_(std::move(put)) {}
    void Done(std::size_t index, std::string text);

private:
    std::function<void(const std::string&)> put_;
    std::mutex mutex_;
    std::map<std::size_t, std::string> waiting_;
    std::size_t next_ = 1;
};

}  // namespace glimmer::cli
