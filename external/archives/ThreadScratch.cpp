/*
 * Hands out per-thread buffers that grow on demand and never shrink, so no locking is needed.
 */
#include "ThreadScratch.h"

#include <memory>

namespace glimmer {

char* ThreadScratch(ScratchSlot slot, std::size_t size) {
    struct Buffer {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
    };
    thread_local Buffer buffers[2];
    Buffer& buffer = buffers[static_cast<int>(slot)];
    if (buffer.size < size) {
        // Growing discards the old contents and invalidates earlier pointers.
        buffer.data.reset(new char[size]);  // not value-initialised: no zero-fill
        buffer.size = size;
    }
    return buffer.data.get();
}

}  // namespace glimmer
