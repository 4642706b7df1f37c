#pragma once
// Decodes one embedded JBIG2 stream (a PDF's JBIG2Decode picture) with
// libjbig2dec, its global segments (JBIG2Globals) first when it has any.
// Every allocation of the library goes through a budget the caller sets: a
// stream that asks for more (a page header claiming a huge page, a symbol
// dictionary without end) fails instead of taking the memory.
//
// The data is fed in chunks as it is read; the page comes out at the end.
// Every call throws Jbig2Error with the library's first complaint.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace glimmer {

class Jbig2Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The decoded page: 1 bit a pixel, 1 black, rows of stride bytes.
struct Jbig2Page {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stride = 0;
    const std::uint8_t* data = nullptr;
};

class Jbig2Decoder {
public:
    explicit Jbig2Decoder(std::size_t memoryBudget);
    ~Jbig2Decoder();
    Jbig2Decoder(const Jbig2Decoder&) = delete;
    Jbig2Decoder& operator=(const Jbig2Decoder&) = delete;

    // The global segments, all before the first call of feed.
    void feedGlobals(const unsigned char* data, std::size_t size);
    void feed(const unsigned char* data, std::size_t size);
    // After the last chunk: the page, valid while the decoder lives.
    Jbig2Page page();

    struct State;

private:
    std::unique_ptr<State> state_;
    void startPage();
};

}  // namespace glimmer
