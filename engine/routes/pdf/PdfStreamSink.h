#pragma once
// The end of a qpdf pipeline: each chunk qpdf reads (and decodes) is handed
// on as it comes, so that no picture is ever held whole in memory.
//
// qpdf catches whatever a pipeline throws and turns it into a warning; the
// sink keeps the first exception of its consumer so that the caller can
// throw it again (PdfStreamSink::rethrow) with its own type: an output cut,
// a failed write.

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>

#include <qpdf/Pipeline.hh>

namespace glimmer {

// Thrown by a consumer that has all it needs (a picture's last row): the
// sink ends qpdf's decoding there, so what follows is never decoded, and
// the sink counts as complete, not failed.
struct PdfStreamComplete : std::exception {
    const char* what() const noexcept override { return "the picture is complete"; }
};

class PdfStreamSink : public Pipeline {
public:
    using Consumer = std::function<void(const unsigned char* data, std::size_t size)>;
    // stop, when set, is looked at before every chunk (ExtractionCut::Why::Stopped).
    PdfStreamSink(Consumer consumer, const std::atomic<bool>* stop);

    void write(unsigned char const* data, std::size_t size) override;
    void finish() override {}

    // Throws again what the consumer threw, if anything.
    void rethrow() const;
    bool failed() const { return static_cast<bool>(error_); }
    // The consumer said it had all it needs (PdfStreamComplete).
    bool complete() const { return complete_; }

private:
    Consumer consumer_;
    const std::atomic<bool>* stop_;
    std::exception_ptr error_;
    bool complete_ = false;
};

}  // namespace glimmer
