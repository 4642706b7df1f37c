// Feeds the record walkers stream bytes directly. The first byte picks the
// walker: 0 (mod 4) for a PowerPoint "Pictures" stream (the rest of the
// input); 2 (mod 4) for a presentation's slides, where two 16-bit lengths
// cut the rest into the "PowerPoint Document", "Current User" and
// "Pictures" streams; odd for Word, where two 16-bit lengths cut the rest
// into the WordDocument, table and Data streams, whose stories are read too.
#include <cstddef>
#include <cstdint>

#include "ConversionError.h"
#include "FuzzPictures.h"
#include "OfficeArt.h"
#include "PowerPointSlides.h"
#include "WordPictures.h"
#include "WordStories.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace b2x;
    if (size < 1) return 0;
    const bool word = data[0] & 1;
    const bool slides = (data[0] & 3) == 2;
    ++data;
    --size;
    BlipCollection found;
    if (slides) {
        if (size < 4) return 0;
        std::size_t a = std::min<std::size_t>(ReadLe16(data), size - 4);
        std::size_t b = std::min<std::size_t>(ReadLe16(data + 2), size - 4 - a);
        const std::uint8_t* p = data + 4;
        MemorySource document("PowerPoint Document", p, a);
        MemorySource currentUser("Current User", p + a, b);
        MemorySource pictures("Pictures", p + a + b, size - 4 - a - b);
        try {
            walkPicturesStream(pictures, found);
            checkPlaces(readSlidePictures({&document, &currentUser, &pictures}, found.blips()),
                        found.blips().size());
        } catch (const ConversionError&) {
        }
        return 0;
    }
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
        checkPlaces(readWordStories(streams, found.blips()), found.blips().size());
    } catch (const ConversionError&) {
    }
    readAllPictures(found.blips());
    return 0;
}
