// Feeds arbitrary text as the Flash tool's listing to the id reader: it must
// return ids within range or throw std::out_of_range, and never crash or
// run away with memory.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "SwfListing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string listing(reinterpret_cast<const char*>(data), size);
    for (const char* keyword : {"PNG", "JPEG"}) {
        try {
            glimmer::ReadSwfIds(listing, keyword);
        } catch (const std::out_of_range&) {
        }
    }
    return 0;
}
