#pragma once
// One picture entry of a ZIP package or an archive: whether the route takes
// it, and taking it. Both readers stream an entry the same way and fail the
// same ways, so a picture is kept or left out with the same notes whichever
// reader holds it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "JobContext.h"

namespace glimmer {

// A picture by its suffix, outside a folder of previews (thumbnails of the
// document, not its pictures), not the preview an Office or XPS package
// keeps of its first page (docProps/thumbnail.*, Metadata/*_Thumbnail.*),
// not a Mac archiver's AppleDouble file ("._name", "__MACOSX/"), under a
// name that is safe to write.
bool IsPictureEntry(const std::string& directory, const std::string& fileName);

// Writes the entry to the target: the bytes written, or nothing when the
// entry is encrypted and was not read. Throws what the readers throw.
using WriteEntry = std::function<std::optional<std::uint64_t>(const FileTarget&)>;

// Claims the entry's target and writes it; records the picture, or says
// why it is left out: encrypted, cut short at the output limit or a stop,
// damaged, or not written.
void TakePictureEntry(JobContext& context, const std::string& path, const std::string& fileName,
                      const WriteEntry& write, const PictureProvenance& provenance = {});

}  // namespace glimmer
