// Feeds arbitrary bytes to the movie reader: the listing, then the extraction
// of every object the listing found, into memory.
#include <cstddef>
#include <cstdint>

#include "ByteStreams.h"
#include "SwfPictures.h"

using namespace glimmer::swf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<PictureObject> pictures;
    try {
        MemorySource source(data, size);
        pictures = ListPictures(source);
    } catch (const SwfError&) {
        return 0;
    }
    (void)FormatListing(pictures);
    for (const auto& picture : pictures) {
        MemorySource source(data, size);
        MemorySink sink;
        try {
            ExtractPicture(source, picture.id, picture.kind, sink);
        } catch (const SwfError&) {
        }
    }
    return 0;
}
