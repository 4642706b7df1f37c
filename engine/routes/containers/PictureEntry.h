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
#include <utility>
#include <vector>

#include "JobContext.h"

namespace glimmer {

struct ZipEntryInfo;

// The previews that only a package's whole list of entries tells apart. An
// iWork package (Pages, Numbers, Keynote: its document kept in Index/*.iwa
// parts, or in an Index.zip of them) keeps renderings of itself beside its
// pictures: preview.jpg, preview-web.jpg and preview-micro.jpg at its root,
// and in Data/ the thumbnail of each slide (st0-108.jpg) and of each master
// slide (mt-<UUID>-111.jpg), and the downsampled copy of a large picture
// (photo-small-13.jpg beside photo-12.jpg). A downsampled copy whose full
// picture is not in the package is the only copy of it, and no preview.
// Other packages, and archives read as a stream, have none of these.
class PackagePreviews {
public:
    PackagePreviews() = default;
    explicit PackagePreviews(const std::vector<ZipEntryInfo>& entries);

    bool Holds(const std::string& directory, const std::string& fileName) const;

private:
    bool iWork_ = false;
    // The stems of the Data/ pictures named "stem-<number>", lower-cased.
    std::vector<std::string> dataStems_;
};

// A picture by its suffix, outside a folder of previews (thumbnails of the
// document, not its pictures), not the preview an Office or XPS package
// keeps of its first page (docProps/thumbnail.*, Metadata/*_Thumbnail.*),
// not a Mac archiver's AppleDouble file ("._name", "__MACOSX/"), under a
// name that is safe to write.
// Nor one of the package's own previews.
bool IsPictureEntry(const std::string& directory, const std::string& fileName,
                    const PackagePreviews& previews = PackagePreviews());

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
                                            std::uint64_t size, const EntryHead& head,
                                            const PackagePreviews& previews = PackagePreviews());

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
