#pragma once
// A small in-memory list of texts with a list box's item interface (0-based
// item numbers, selection flags), used for folder listings and the names a
// job has chosen.

#include <cstdint>
#include <string>
#include <vector>

namespace glimmer {

class ListEmu {
public:
    // Item numbers are checked against the allocated records, as a list box
    // would: outside 0..capacity-1 throws std::out_of_range.
    bool Selected(std::int32_t lngItemNumber) const;
    void setSelected(std::int32_t lngItemNumber, bool bSelected);
    const std::string& List(std::int32_t lngItemNumber) const;
    void setList(std::int32_t lngItemNumber, const std::string& sText);

    // First item equal to sFind (exact, case-sensitive), or -1.
    std::int32_t Find(const std::string& sFind) const;
    std::int32_t ListCount() const { return count_; }
    // Records allocated; grows in blocks of 100 so long listings do not
    // reallocate per item.
    std::int32_t Capacity() const { return static_cast<std::int32_t>(items_.size()); }

    void RemoveItem(std::int32_t lngItemNumber);
    void AddItem(const std::string& txtItem);
    void Clear();

    // Shell sorts on the texts, case-insensitive (apple and APPLE compare
    // equal). Only texts move; flags stay with their positions.
    void ShellSort();
    void ShellSort_Descending();

private:
    struct Record {
        std::string text;
        bool selected = false;
    };
    void checkIndex(std::int32_t index) const;
    template <typename MoveBehind>
    void shellSort(MoveBehind moveBehind);

    std::vector<Record> items_;
    std::int32_t count_ = 0;
};

}  // namespace glimmer
