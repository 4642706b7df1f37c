// Feeds the record walkers stream bytes directly. The first byte picks the
// walker: even for a PowerPoint "Pictures" stream (the rest of the input),
// odd for Word, where two 16-bit lengths then cut the rest into the
// WordDocument, table and Data streams.
#include <cstddef>
#include <cstdint>

#include "ConversionError.h"
#include "FuzzPictures.h"
#include "OfficeArt.h"
#include "WordPictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace b2x;
    if (size < 1) return 0;
    const bool word = data[0] & 1;
    ++data;
    --size;
    BlipCollection found;
    if (!word) {
        MemorySource pictures("Pictures", data, size);
        try {
            walkPicturesStream(pictures, found);
        } catch (const ConversionError&) {
        }
        readAllPictures(found.blips());
        return 0;
    }
    if (size < 4) return 0;
    std::size_t a = std::min<std::size_t>(ReadLe16(data), size - 4);
    std::size_t b = std::min<std::size_t>(ReadLe16(data + 2), size - 4 - a);
    const std::uint8_t* p = data + 4;
    MemorySource wordDocument("WordDocument", p, a);
    MemorySource table("1Table", p + a, b);
    MemorySource dataStream("Data", p + a + b, size - 4 - a - b);
    WordStreams streams{&wordDocument, &table, &table, &dataStream};
    try {
        collectWordPictures(streams, found);
    } catch (const ConversionError&) {
    }
    readAllPictures(found.blips());
    return 0;
}
