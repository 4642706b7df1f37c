// Feeds whole compound files, opened from memory with libgsf, to both tools'
// readers, and reads every picture they find.
#include <cstddef>
#include <cstdint>

#include "CompoundFile.h"
#include "ConversionError.h"
#include "Converter.h"
#include "FuzzPictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace b2x;
    for (Tool tool : {Tool::Doc2x, Tool::Ppt2x, Tool::Xls2x}) {
        try {
            auto file = CompoundFile::openMemory(data, size);
            readAllPictures(collectPictures(tool, *file).blips());
        } catch (const ConversionError&) {
        }
    }
    return 0;
}
