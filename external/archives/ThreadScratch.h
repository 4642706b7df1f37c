#pragma once
// Large scratch buffers that belong to the calling thread and live as long as
// it does.
//
// A buffer of a few hundred KB allocated for each document is handed out by
// the allocator as fresh pages (and zero-filled when a vector is sized), so
// that on a batch of small documents the page faults cost more than the
// copying itself. Each thread keeps one buffer per use instead.

#include <cstddef>

namespace glimmer {

// One slot per use, so that two users on one thread never share memory.
enum class ScratchSlot { ArchiveReadAhead, PackedEntry };

// At least size bytes for the calling thread's slot; the contents are left
// from its last use (never zeroed). Valid until the next call for the same
// slot on the same thread.
char* ThreadScratch(ScratchSlot slot, std::size_t size);

}  // namespace glimmer
