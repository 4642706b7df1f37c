/*
 * Keeps the records in a vector whose size is the allocation, while count_ tells how many at the
 * front are in use. Adding and removing move count_, and index checks go by the allocation. Both
 * sorts share one template and differ only in the comparison they pass.
 */
#include "ListEmu.h"

#include <stdexcept>
#include <strings.h>

namespace glimmer {

void ListEmu::checkIndex(std::int32_t index) const {
    if (index < 0 || index >= Capacity()) throw std::out_of_range("Subscript out of range");
}

bool ListEmu::Selected(std::int32_t lngItemNumber) const {
    checkIndex(lngItemNumber);
    return items_[static_cast<std::size_t>(lngItemNumber)].selected;
}

void ListEmu::setSelected(std::int32_t lngItemNumber, bool bSelected) {
    checkIndex(lngItemNumber);
    items_[static_cast<std::size_t>(lngItemNumber)].selected = bSelected;
}

const std::string& ListEmu::List(std::int32_t lngItemNumber) const {
    checkIndex(lngItemNumber);
    return items_[static_cast<std::size_t>(lngItemNumber)].text;
}

void ListEmu::setList(std::int32_t lngItemNumber, const std::string& sText) {
    checkIndex(lngItemNumber);
    items_[static_cast<std::size_t>(lngItemNumber)].text = sText;
}

std::int32_t ListEmu::Find(const std::string& sFind) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (items_[static_cast<std::size_t>(i)].text == sFind) return i;
    return -1;
}

void ListEmu::RemoveItem(std::int32_t lngItemNumber) {
    checkIndex(lngItemNumber);
    // Text and flag move down together, so a selection stays with its item.
    for (std::int32_t i = lngItemNumber; i + 1 < count_; ++i)
        items_[static_cast<std::size_t>(i)] = items_[static_cast<std::size_t>(i) + 1];
    if (count_ > 0) --count_;
}

void ListEmu::AddItem(const std::string& txtItem) {
    ++count_;
    // count_ is already raised: the 101st item finds 100 records and makes them 200.
    if (Capacity() < count_) items_.resize(items_.size() + 100);
    // A fresh item starts unselected rather than inheriting a removed item's flag.
    items_[static_cast<std::size_t>(count_ - 1)] = Record{txtItem, false};
}

void ListEmu::Clear() {
    items_.clear();
    items_.shrink_to_fit();
    count_ = 0;
}

template <typename MoveBehind>
void ListEmu::shellSort(MoveBehind moveBehind) {
    if (count_ < 2) return;
    // Gaps run 1, 4, 13, 40 and so on. Twenty items start at 13, then dividing by 3 gives 4 and 1;
    // the pass with gap 1 completes the order, and 1 / 3 = 0 ends the loop.
    std::int32_t h = 1;
    while (h * 3 + 1 <= count_) h = h * 3 + 1;
    for (; h >= 1; h /= 3) {
        for (std::int32_t i = h; i < count_; ++i) {
            // A copy, since the shifting below overwrites this slot.
            std::string v = items_[static_cast<std::size_t>(i)].text;
            std::int32_t j = i;
            while (j - h >= 0 && moveBehind(items_[static_cast<std::size_t>(j - h)].text, v)) {
                items_[static_cast<std::size_t>(j)].text = items_[static_cast<std::size_t>(j - h)].text;
                j -= h;
            }
            items_[static_cast<std::size_t>(j)].text = std::move(v);
        }
    }
}

void ListEmu::ShellSort() {
    shellSort([](const std::string& earlier, const std::string& v) {
        return ::strcasecmp(earlier.c_str(), v.c_str()) > 0;
    });
}

void ListEmu::ShellSort_Descending() {
    shellSort([](const std::string& earlier, const std::string& v) {
        // Equal texts are shifted too; the loop still ends, as j falls by h each time.
        return ::strcasecmp(earlier.c_str(), v.c_str()) <= 0;
    });
}

}  // namespace glimmer
