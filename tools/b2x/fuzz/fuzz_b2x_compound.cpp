// Feeds whole compound files, opened from memory with libgsf, to all three
// tools' readers: reads every picture they find and where the document
// shows it (slides, stories), and copies every embedded
// object they find (a Word document's ObjectPool storages, a presentation's
// stored or deflated object records) into a scratch folder that goes when
// the input is done.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CompoundStreams.h"
#include "ConversionError.h"
#include "Converter.h"
#include "EmbeddedObjects.h"
#include "FuzzPictures.h"

namespace {

b2x::PackageKind kindOf(b2x::Tool tool) {
    if (tool == b2x::Tool::Doc2x) return b2x::PackageKind::WordDocument;
    return tool == b2x::Tool::Ppt2x ? b2x::PackageKind::Presentation : b2x::PackageKind::Workbook;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace b2x;
    // The scratch folder is made beside this name, in the temporary folder.
    static const std::filesystem::path output =
        std::filesystem::temp_directory_path() / "fuzz_b2x_compound.pptx";
    for (Tool tool : {Tool::Doc2x, Tool::Ppt2x, Tool::Xls2x}) {
        try {
            auto opened = CompoundFile::openMemory(data, size);
            std::unique_ptr<CompoundFile> held;
            CompoundFile* file = &documentStorage(tool, *opened, held);
            const BlipCollection found = collectPictures(tool, *file);
            readAllPictures(found.blips());
            checkPlaces(picturePlaces(tool, kindOf(tool), *file, found.blips()), found.blips().size());
            std::vector<std::string> leftOut;
            std::optional<ScratchFolder> scratch;
            copyEmbeddedObjects(collectEmbeddedObjects(tool, *file, leftOut), output, scratch, leftOut);
        } catch (const ConversionError&) {
        } catch (const CompoundFileError&) {
        }
    }
    return 0;
}
