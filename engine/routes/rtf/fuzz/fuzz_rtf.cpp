// Feeds arbitrary bytes as an RTF document to the picture reader and writes
// every picture to memory: reading must never crash, recurse or hold more
// than one picture's worth of output, and every picture either comes out
// whole or is refused. Every object's data are read as an OLE1 object and
// its native data to their end.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <system_error>

#include "RtfObjectData.h"
#include "RtfPictureFile.h"
#include "RtfPictureReader.h"
#include "StreamSource.h"

namespace {

// Keeps only the size; Patch must stay inside what was appended.
class CountingOutput : public glimmer::PictureOutput {
public:
    void Append(const void*, std::size_t size) override { size_ += size; }
    void Patch(std::uint64_t offset, const void*, std::size_t size) override {
        if (offset > size_ || size > size_ - offset) std::abort();
    }
    std::uint64_t size_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    glimmer::MemoryStreamSource source(std::span<const std::uint8_t>(data, size));
    glimmer::RtfPictureReader reader(source);
    glimmer::ExtractionBounds bounds;
    bounds.maxBytes = 16u << 20;  // as the output limit would
    reader.HandOutObjectData();
    int last = 0;
    int lastObject = 0;
    while (std::optional<glimmer::RtfPicture> picture = reader.NextPicture()) {
        if (picture->objectData) {
            // Objects are counted apart, by one too.
            if (picture->number != lastObject + 1) std::abort();
            lastObject = picture->number;
            try {
                glimmer::ReadRtfObjectHeader(reader);
                std::uint8_t chunk[4096];
                while (reader.ReadData(chunk) > 0) {
                }
            } catch (const glimmer::RtfObjectRefused&) {
            }
            continue;
        }
        // Numbers rise by one for every picture handed out.
        if (picture->number != last + 1) std::abort();
        last = picture->number;
        CountingOutput out;
        try {
            const std::uint64_t written = glimmer::WriteRtfPicture(reader, *picture, out, bounds);
            if (written != out.size_) std::abort();
        } catch (const glimmer::RtfPictureRefused&) {
        } catch (const glimmer::ExtractionCut&) {
        }
    }
    return 0;
}
