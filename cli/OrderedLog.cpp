/*
 * Builds the log text of a document and puts such texts out in input order. DocumentLogText takes
 * its first line from TroubleLine when the job did not end cleanly, else from the result message.
 * OrderedOutput holds back texts that come early until those before them have been given.
 */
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

std::string TroubleLine(const ExtractionJob& job, bool onTerminal) {
    if (IsCleanStatus(job.Status)) return {};
    std::string line(JobStatusName(job.Status));
    // The error's detail goes before the notes, of which only the first is shown.
    std::string why = job.HasError ? job.ErrorDetail : job.Notes.empty() ? std::string() : job.Notes.front();
    // A document that gave pictures before it ended says how many.
    if (job.ImageCount > 0) {
        std::string count = job.ResultMessage;
        // The '!' goes because a reason may follow: "3 images extracted!" becomes "3 images
        // extracted; " and the reason.
        if (!count.empty() && count.back() == '!') count.pop_back();
        why = why.empty() ? count : count + "; " + why;
    }
    if (!why.empty()) line += ": " + ShownName(why, onTerminal);
    return line;
}

std::string DocumentLogText(const ExtractionJob& job, bool verbose, bool onTerminal) {
    const std::string trouble = TroubleLine(job, onTerminal);
    std::string text = '[' + ShownName(job.BaseName, onTerminal) + "] " +
                       (trouble.empty() ? job.ResultMessage : trouble) + LeftOutTail(job) + '\n';
    if (verbose) {
        for (const WrittenPicture& picture : job.Pictures) text += PictureLine(picture, onTerminal);
        for (const LeftOutPicture& left : job.LeftOut) {
            // The line of a written picture, its path the name it had.
            std::string line = PictureLine(left.Picture, onTerminal);
            // PictureLine ends in '\n', so inserting one place before the end keeps the reason on
            // the same line.
            line.insert(line.size() - 1, ", " + ShownName(LeftOutText(left), onTerminal));
            text += line;
        }
    }
    return text;
}

void OrderedOutput::Done(std::size_t index, std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index != next_) {
        // If 2 and 3 come first they wait here; when 1 comes it is put out at once, and the loop
        // below follows with 2 and 3 and leaves next_ at 4.
        waiting_.emplace(index, std::move(text));
        return;
    }
    if (!text.empty()) put_(text);
    ++next_;
    // The map is sorted, so only its first entry can be next; the loop stops at the first gap. An
    // empty text prints nothing but still moves next_ on.
    for (auto it = waiting_.begin(); it != waiting_.end() && it->first == next_; it = waiting_.erase(it), ++next_)
        if (!it->second.empty()) put_(it->second);
}

}  // namespace glimmer::cli
