#pragma once
// The stored pictures of an Excel 97-2003 workbook.
//
// The workbook stream is a sequence of BIFF8 records. Its first part (the
// globals, up to the first end-of-file record) holds the drawing group: an
// MsoDrawingGroup record whose OfficeArt data runs on through the Continue
// records that follow it, when it is larger than one record takes. Pieced
// together, that data is the drawing group container, whose blip store
// entries hold the pictures (Excel always embeds them in the entries).

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "CompoundStreams.h"
#include "OfficeArt.h"

namespace b2x {

// Several ranges of one stream read as one stream, in order.
class SegmentedSource final : public ByteSource {
  public:
    SegmentedSource(ByteSource& base, std::string name) : base_(base), name_(std::move(name)) {}
    void append(std::uint64_t offset, std::uint64_t length);

    std::uint64_t size() const override { return size_; }
    bool readAt(std::uint64_t offset, void* out, std::size_t n) override;
    const std::string& name() const override { return name_; }

  private:
    struct Segment {
        std::uint64_t start;  // in this source
        std::uint64_t baseOffset;
        std::uint64_t length;
    };
    ByteSource& base_;
    std::string name_;
    std::vector<Segment> segments_;
    std::uint64_t size_ = 0;
};

// Reads the workbook stream's globals: throws Encrypted for a workbook with
// a password, OlderVersion for a workbook older than BIFF8 (Excel 5.0/95),
// Damaged when its first record is no beginning of a
// workbook. Returns the drawing group's data as one source (empty when the
// workbook has no drawing group); a record that runs past the stream ends
// the walk and is recorded in damage.
std::unique_ptr<SegmentedSource> workbookDrawingGroup(ByteSource& workbook, BlipCollection& damage);

// The pictures of the drawing group's blip store, in store order; entries
// that the workbook no longer uses (reference count 0) are none. A damaged
// entry is left out (recorded in out's damage) and the next one is read.
void collectDrawingGroupPictures(ByteSource& group, BlipCollection& out);

}  // namespace b2x
