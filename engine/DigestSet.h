#pragma once
// A set of 64-bit digests in one open-addressed table: 8 bytes a slot, at
// most three quarters full, where a node-based set spends some 40 bytes an
// entry. What a run keeps per document is kept in these.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glimmer {

class DigestSet {
public:
    // Returns false when it was there already.
    bool Insert(std::uint64_t digest) {
        if (digest == kEmpty) {
            const bool added = !hasEmpty_;
            hasEmpty_ = true;
            return added;
        }
        if ((size_ + 1) * 4 > slots_.size() * 3) Grow();
        std::size_t at = Slot(digest);
        while (slots_[at] != kEmpty) {
            if (slots_[at] == digest) return false;
            at = (at + 1) & (slots_.size() - 1);
        }
        slots_[at] = digest;
        ++size_;
        return true;
    }
    bool Contains(std::uint64_t digest) const {
        if (digest == kEmpty) return hasEmpty_;
        if (slots_.empty()) return false;
        for (std::size_t at = Slot(digest); slots_[at] != kEmpty; at = (at + 1) & (slots_.size() - 1))
            if (slots_[at] == digest) return true;
        return false;
    }

private:
    static constexpr std::uint64_t kEmpty = 0;
    std::size_t Slot(std::uint64_t digest) const {
        // The digests may come from a weak hash: their bits are mixed first.
        digest ^= digest >> 33;
        digest *= 0xff51afd7ed558ccdULL;
        digest ^= digest >> 33;
        return static_cast<std::size_t>(digest) & (slots_.size() - 1);
    }
    void Grow() {
        std::vector<std::uint64_t> old(slots_.empty() ? 16 : slots_.size() * 2, kEmpty);
        old.swap(slots_);
        size_ = 0;
        for (std::uint64_t digest : old)
            if (digest != kEmpty) Insert(digest);
    }
    std::vector<std::uint64_t> slots_;
    std::size_t size_ = 0;
    bool hasEmpty_ = false;
};

}  // namespace glimmer
