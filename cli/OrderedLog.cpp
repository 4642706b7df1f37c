#include "OrderedLog.h"

#include "PictureListing.h"

namespace glimmer::cli {

std::string SourceText(const PictureSource& source) {
    if (!source.Entry.empty()) return source.Entry;
    if (source.ObjectId) return "object " + std::to_string(*source.ObjectId);
    if (source.StoreIndex) return "picture " + std::to_string(*source.StoreIndex);
    return {};
}

namespace {

std::string PictureLine(const WrittenPicture& picture) {
    std::string line = "  " + picture.Path;
    if (std::string source = SourceText(picture.Source); !source.empty()) line += " <- " + source;
    if (std::string where = ProvenanceText(picture.Provenance); where != "-") line += " [" + where + "]";
    line += " (" + std::to_string(picture.Bytes) + (picture.Bytes == 1 ? " byte" : " bytes") +
            (picture.Replaced ? ", replaced a file)\n" : ")\n");
    return line;
}

}  // namespace

std::string DocumentLogText(const ExtractionJob& job, bool verbose) {
    std::string text = '[' + job.BaseName + "] " + job.ResultMessage + LeftOutTail(job) + '\n';
    if (verbose) {
        for (const WrittenPicture& picture : job.Pictures) text += PictureLine(picture);
        for (const LeftOutPicture& left : job.LeftOut) {
            // The line of a written picture, its path the name it had.
            std::string line = PictureLine(left.Picture);
            line.insert(line.size() - 1, ", " + LeftOutText(left));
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
        printer_.Print(ProgressBar::Stream::Out, listing_ ? ListingText(job) : DocumentLogText(job, verbose_));
        done_.erase(next_);
        ++next_;
    }
}

}  // namespace glimmer::cli
