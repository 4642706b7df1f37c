#include "PdfStreamSink.h"

#include <utility>

#include "ExtractionBounds.h"

namespace glimmer {

PdfStreamSink::PdfStreamSink(Consumer consumer, const std::atomic<bool>* stop)
    : Pipeline("glimmerdoc picture", nullptr), consumer_(std::move(consumer)), stop_(stop) {}

void PdfStreamSink::write(unsigned char const* data, std::size_t size) {
    // After a failure qpdf may still flush what its decoders hold.
    if (error_) throw std::runtime_error("the picture's output failed");
    if (complete_) return;  // what qpdf's decoders still held, past the end
    try {
        if (stop_ && stop_->load()) throw ExtractionCut(ExtractionCut::Why::Stopped, "the run was stopped");
        if (size > 0) consumer_(data, size);
    } catch (const PdfStreamComplete&) {
        complete_ = true;
        throw;
    } catch (...) {
        error_ = std::current_exception();
        throw;
    }
}

void PdfStreamSink::rethrow() const {
    if (error_) std::rethrow_exception(error_);
}

}  // namespace glimmer
