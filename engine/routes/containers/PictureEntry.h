#pragma once
// One picture entry of a ZIP package or an archive: whether the route takes
// it, and taking it. Both readers stream an entry the same way and fail the
// same ways, so a picture is kept or left out with the same notes whichever
// reader holds it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "JobContext.h"

namespace glimmer {

// A picture by its suffix, outside a folder of previews (thumbnails of the
// document, not its pictures), not the preview an Office or XPS package
// keeps of its first page (docProps/thumbnail.*, Metadata/*_Thumbnail.*),
// not a Mac archiver's AppleDouble file ("._name", "__MACOSX/"), under a
// name that is safe to write.
bool IsPictureEntry(const std::string& directory, const std::string& fileName);

// The first bytes of an entry's data (up to kPictureSignatureBytes; fewer
// when the entry is shorter). Throws what the readers throw.
using EntryHead = std::function<std::string_view()>;

// The name a picture entry is taken under, or nothing when it is none.
// An entry with a picture suffix is taken by its name (IsPictureEntry). Any
// other, outside the previews and AppleDouble files alike, is judged by its
// first bytes when its suffix may hide a picture: none at all ("page001"),
// or one that names no kind of part ("image1.bin", "cover.dat"). The suffix
// of the format those bytes show is appended ("image1.bin.png"). What
// plainly holds no picture is never read: markup and package parts (xml,
// rels, html, opf, ncx, XPS pages...), style sheets, scripts, text, fonts,
// and entries too short to hold a picture's mark. head is called at most
// once; an entry whose head cannot be read is none.
std::optional<std::string> PictureEntryName(const std::string& directory, const std::string& fileName,
                                            std::uint64_t size, const EntryHead& head);

// Writes the entry to the target: the bytes written, or nothing when the
// entry is encrypted and was not read. Throws what the readers throw.
using WriteEntry = std::function<std::optional<std::uint64_t>(const FileTarget&)>;

// Claims the entry's target and writes it; records the picture, or says
// why it is left out: encrypted, cut short at the output limit or a stop,
// damaged, or not written. fileName is the name written, which may be the
// entry's own name with a picture's suffix its content gave it; directory
// is the entry's folder in the archive, kept below the destination when
// the job keeps folders.
void TakePictureEntry(JobContext& context, const std::string& path, const std::string& directory,
                      const std::string& fileName,
                      const WriteEntry& write, const PictureProvenance& provenance = {});

}  // namespace glimmer
