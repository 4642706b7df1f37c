/*
 * Decodes an embedded JBIG2 stream through libjbig2dec while holding the library to a memory
 * budget. Global segments, if there are any, are read into a context of their own, which is turned
 * into the global context when the page's context is made; from then on no more globals are
 * accepted. The library's allocations and its messages both lead back to one shared state, from
 * which a failure draws its explanation.
 */
#include "Jbig2Decoder.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <jbig2.h>
}

namespace glimmer {

namespace {

// The allocator comes first in the state, so that the library's allocator
// pointer is the state's.
struct Budget {
    Jbig2Allocator allocator;
    std::size_t limit = 0;
    // Sum of the sizes asked for, without the headers. It never exceeds limit, so limit - used
    // cannot wrap below zero.
    std::size_t used = 0;
    bool refused = false;
};

// Each block carries its size in front of it, so that free and realloc can
// give back what it took; 16 bytes keep the block aligned for any type.
constexpr std::size_t kHeader = 16;

void* Allocate(Jbig2Allocator* allocator, std::size_t size) {
    Budget* budget = reinterpret_cast<Budget*>(allocator);
    // The second test keeps size + kHeader from wrapping round to a tiny block.
    if (size > budget->limit - budget->used || size > SIZE_MAX - kHeader) {
        budget->refused = true;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    budget->used += size;
    return block + kHeader;
}

void Free(Jbig2Allocator* allocator, void* p) {
    if (!p) return;
    Budget* budget = reinterpret_cast<Budget*>(allocator);
    unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    budget->used -= size;
    std::free(block);
}

void* Reallocate(Jbig2Allocator* allocator, void* p, std::size_t size) {
    if (!p) return Allocate(allocator, size);
    Budget* budget = reinterpret_cast<Budget*>(allocator);
    unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
    std::size_t old = 0;
    std::memcpy(&old, block, sizeof old);
    // Just the growth is charged: with a limit of 100 and 60 used, going from 30 to 50 needs 20 of
    // the 40 left and makes used 80. Shrinking is not refused for the budget. After a refusal the
    // old block stays valid and counted.
    if (size > old && (size - old > budget->limit - budget->used || size > SIZE_MAX - kHeader)) {
        budget->refused = true;
        return nullptr;
    }
    auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
    if (!grown) return nullptr;
    std::memcpy(grown, &size, sizeof size);
    budget->used = budget->used - old + size;
    return grown + kHeader;
}

}  // namespace

struct Jbig2Decoder::State {
    Budget budget;
    std::string message;  // the library's first fatal complaint
    Jbig2Ctx* globals = nullptr;
    Jbig2GlobalCtx* globalCtx = nullptr;
    Jbig2Ctx* ctx = nullptr;
    Jbig2Image* image = nullptr;
};

namespace {

// Later fatal messages are dropped, as they tend to be consequences of the first.
void OnMessage(void* data, const char* message, Jbig2Severity severity, std::uint32_t) {
    auto* state = static_cast<Jbig2Decoder::State*>(data);
    if (severity == JBIG2_SEVERITY_FATAL && state->message.empty() && message) state->message = message;
}

}  // namespace

// The library is handed pointers into the state, to its allocator and as the data of OnMessage, so
// the state must stay at one address while a context lives.
Jbig2Decoder::Jbig2Decoder(std::size_t memoryBudget) : state_(std::make_unique<State>()) {
    state_->budget.allocator = Jbig2Allocator{Allocate, Free, Reallocate};
    state_->budget.limit = memoryBudget;
}

// Goes from the dependent to what it depends on: the image belongs to the page's context, and that
// context refers to the global one. The state itself goes last, after this body, because Free
// still updates the budget during these calls.
Jbig2Decoder::~Jbig2Decoder() {
    if (state_->image) jbig2_release_page(state_->ctx, state_->image);
    if (state_->ctx) jbig2_ctx_free(state_->ctx);
    // The global context owns the context the globals were read into.
    if (state_->globalCtx)
        jbig2_global_ctx_free(state_->globalCtx);
    else if (state_->globals)
        jbig2_ctx_free(state_->globals);
}

namespace {

// A refused allocation is named first, since whatever the library complained of may just follow
// from it. The limit is given in whole MiB: 67108864 >> 20 is 64. The caller's own text serves
// when the library reported nothing fatal.
[[noreturn]] void Fail(const Jbig2Decoder::State& state, const char* what) {
    if (state.budget.refused)
        throw Jbig2Error("its JBIG2 data needs more than " + std::to_string(state.budget.limit >> 20) +
                         " MiB to decode");
    throw Jbig2Error(std::string("its JBIG2 data cannot be decoded (") +
                     (state.message.empty() ? what : state.message.c_str()) + ")");
}

}  // namespace

// May be called several times, each chunk continuing the last. The page's context receives the
// globals at its creation, so later ones would not reach it; that is a caller's mistake and hence
// a std::logic_error.
void Jbig2Decoder::feedGlobals(const unsigned char* data, std::size_t size) {
    if (state_->ctx) throw std::logic_error("JBIG2 globals after the page's data");
    if (!state_->globals) {
        state_->globals = jbig2_ctx_new(&state_->budget.allocator, JBIG2_OPTIONS_EMBEDDED, nullptr, OnMessage,
                                        state_.get());
        if (!state_->globals) Fail(*state_, "no decoder");
    }
    if (jbig2_data_in(state_->globals, data, size) < 0) Fail(*state_, "its global segments are broken");
}

// Runs once, at the first feed, or in page() when nothing was fed. Without globals the global
// context stays null.
void Jbig2Decoder::startPage() {
    if (state_->globals && !state_->globalCtx) {
        state_->globalCtx = jbig2_make_global_ctx(state_->globals);
        if (!state_->globalCtx) Fail(*state_, "its global segments are broken");
    }
    state_->ctx = jbig2_ctx_new(&state_->budget.allocator, JBIG2_OPTIONS_EMBEDDED, state_->globalCtx, OnMessage,
                                state_.get());
    if (!state_->ctx) Fail(*state_, "no decoder");
}

void Jbig2Decoder::feed(const unsigned char* data, std::size_t size) {
    if (!state_->ctx) startPage();
    if (jbig2_data_in(state_->ctx, data, size) < 0) Fail(*state_, "a segment is broken");
}

Jbig2Page Jbig2Decoder::page() {
    if (!state_->ctx) startPage();
    // The image is taken from the library once and kept, so a repeated call returns the same page.
    if (!state_->image) {
        state_->image = jbig2_page_out(state_->ctx);
        // Embedded streams often end without an end-of-page segment.
        if (!state_->image) {
            if (jbig2_complete_page(state_->ctx) < 0) Fail(*state_, "its page cannot be completed");
            state_->image = jbig2_page_out(state_->ctx);
        }
        if (!state_->image) Fail(*state_, "it holds no page");
    }
    // The pixels are not copied: data points into the image, which the destructor releases.
    const Jbig2Image& image = *state_->image;
    return Jbig2Page{image.width, image.height, image.stride, image.data};
}

}  // namespace glimmer
