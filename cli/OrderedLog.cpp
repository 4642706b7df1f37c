#include "OrderedLog.h"

namespace glimmer::cli {

namespace {

// Where a picture came from, by what the route knew: the entry of the
// archive, the object id of a Flash movie, the place in a legacy store.
std::string SourceText(const PictureSource& source) {
    if (!source.Entry.empty()) return source.Entry;
    if (source.ObjectId) return "object " + std::to_string(*source.ObjectId);
    if (source.StoreIndex) return "picture " + std::to_string(*source.StoreIndex);
    return {};
}

std::string PictureLine(const WrittenPicture& picture) {
    std::string line = "  " + picture.Path;
    if (std::string source = SourceText(picture.Source); !source.empty()) line += " <- " + source;
    line += " (" + std::to_string(picture.Bytes) + (picture.Bytes == 1 ? " byte)\n" : " bytes)\n");
    return line;
}

}  // namespace

std::string DocumentLogText(const ExtractionJob& job, bool verbose) {
    std::string text = '[' + job.BaseName + "] " + job.ResultMessage + '\n';
    if (verbose)
        for (const WrittenPicture& picture : job.Pictures) text += PictureLine(picture);
    return text;
}

void OrderedLog::Finished(int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    done_.insert(index);
    while (done_.count(next_)) {
        printer_.Print(ProgressBar::Stream::Out, DocumentLogText(jobs_.at(next_), verbose_));
        done_.erase(next_);
        ++next_;
    }
}

}  // namespace glimmer::cli
