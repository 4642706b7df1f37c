// Feeds xls2x's walkers a Workbook stream directly: the BIFF8 records, the
// drawing group pieced together from them, its blip store, and every
// picture found read to its end.
#include <cstddef>
#include <cstdint>

#include "ConversionError.h"
#include "ExcelPictures.h"
#include "FuzzPictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace b2x;
    MemorySource workbook("Workbook", data, size);
    BlipCollection found;
    try {
        auto group = workbookDrawingGroup(workbook, found);
        collectDrawingGroupPictures(*group, found);
        readAllPictures(found.blips());
    } catch (const ConversionError&) {
    }
    return 0;
}
