#include "OrderedLog.h"

#include "PictureListing.h"
#include "ShownName.h"

namespace glimmer::cli {

namespace {

std::string PictureLine(const WrittenPicture& picture, bool onTerminal) {
    std::string line = "  " + ShownName(picture.Path, onTerminal);
    if (std::string source = SourceText(picture.Source); !source.empty())
        line += " <- " + ShownName(source, onTerminal);
    if (std::string where = ProvenanceText(picture.Provenance); where != "-")
        line += " [" + ShownName(where, onTerminal) + "]";
    line += " (" + std::to_string(picture.Bytes) + (picture.Bytes == 1 ? " byte" : " bytes") +
            (picture.Replaced ? ", replaced a file)\n" : ")\n");
    return line;
}

}  // namespace

std::string DocumentLogText(const ExtractionJob& job, bool verbose, bool onTerminal) {
    std::string text = '[' + ShownName(job.BaseName, onTerminal) + "] " + job.ResultMessage + LeftOutTail(job) + '\n';
    if (verbose) {
        for (const WrittenPicture& picture : job.Pictures) text += PictureLine(picture, onTerminal);
        for (const LeftOutPicture& left : job.LeftOut) {
            // The line of a written picture, its path the name it had.
            std::string line = PictureLine(left.Picture, onTerminal);
            line.insert(line.size() - 1, ", " + ShownName(LeftOutText(left), onTerminal));
            text += line;
        }
    }
    return text;
}

void OrderedLog::Finished(int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    done_.insert(index);
    while (done_.count(next_)) {
        const ExtractionJob& job = jobs_.at(next_);
        printer_.Print(ProgressBar::Stream::Out, listing_ ? ListingText(job, onTerminal_) : DocumentLogText(job, verbose_, onTerminal_));
        done_.erase(next_);
        ++next_;
    }
}

}  // namespace glimmer::cli
