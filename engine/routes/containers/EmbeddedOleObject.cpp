/*
 * Handles OLE objects embedded in a package. A compound file goes to a function loaded at run time
 * from the "ole" module, while the stream of a packaged file is parsed here. Its header decides
 * what follows: a picture is written straight to the destination, and a document is copied into
 * the work folder and read from there as its first bytes say. Both copies run in chunks through an
 * AtomicFile, look at the stop before each chunk and are measured against the output limit before
 * they start.
 */
#include "EmbeddedOleObject.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "AtomicFile.h"
#include "ContainerRoute.h"
#include "DocumentKinds.h"
#include "FileSignature.h"
#include "LittleEndian.h"
#include "PathHelpers.h"
#include "RouteModule.h"
#include "SafeName.h"
#include "WorkFile.h"
#include "modules/ModuleEntryPoints.h"

namespace glimmer {

namespace {

// The NUL-terminated text at pos, moving pos behind it; nothing when the
// head ends first.
std::optional<std::string> TakeCString(std::string_view head, std::size_t& pos) {
    const std::size_t end = head.find('\0', pos);
    // pos stays where it was on failure; a pos at or behind the end of the head also lands here.
    if (end == std::string_view::npos) return std::nullopt;
    std::string text(head.substr(pos, end - pos));
    pos = end + 1;
    return text;
}

std::optional<std::uint32_t> TakeLe32(std::string_view head, std::size_t& pos) {
    // The size is tested first because head.size() - 4 is unsigned and would wrap to a huge number
    // for a head of under four bytes.
    if (head.size() < 4 || pos > head.size() - 4) return std::nullopt;
    const std::uint32_t value = ReadLe32(reinterpret_cast<const std::uint8_t*>(head.data() + pos));
    pos += 4;
    return value;
}

// The last part of a path written with either separator.
std::string LastPart(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The package header's names are short; a header longer than this is none.
constexpr std::size_t kPackageHeadBytes = 8192;
// Bounds the memory a copy takes, whatever size the header claims.
constexpr std::size_t kCopyChunk = 64 * 1024;

// Writes the packaged picture under its own name, as a picture of the
// document read.
void WritePackagedPicture(JobContext& context, ByteSource& native, const OlePackageHeader& header) {
    // Tested before ClaimTarget, so a picture that does not fit claims no name.
    if (header.DataSize > context.OutputLeft()) {
        context.ReachOutputLimit("the packaged " + header.FileName);
        return;
    }
    // Outside the catch below: a destination that cannot be made ends the job.
    const FileTarget target = context.ClaimTarget(header.FileName);
    try {
        AtomicFile out(target);
        std::vector<char> chunk(kCopyChunk);
        for (std::uint64_t done = 0; done < header.DataSize;) {
            // Returning here or on a failed read leaves the file uncommitted; only commit() below
            // completes it, and the picture is recorded after that.
            if (context.StopHere()) return;
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), header.DataSize - done));
            if (!native.readAt(header.DataOffset + done, chunk.data(), n)) {
                context.LosePicture(JobStatus::Damaged, "the packaged " + header.FileName + " cannot be read; left out");
                return;
            }
            out.write(chunk.data(), n);
            done += n;
        }
        out.commit();
        context.RecordPicture(target, PictureSource{header.FileName, std::nullopt, std::nullopt}, header.DataSize);
    } catch (const std::system_error& e) {
        context.LosePicture(JobStatus::Failed, std::string(e.what()) + "; the packaged " + header.FileName + " left out");
    }
}

}  // namespace

// Copies size bytes from offset into a work file and returns true only once the file is committed
// and counted against the output limit. Each failure is noted under `what`, except a stop, which
// returns false without a note from here.
bool CopyOutOfSource(JobContext& context, ByteSource& source, std::uint64_t offset, std::uint64_t size,
                     const std::string& what, const std::string& target) {
    if (size > context.OutputLeft()) {
        context.LosePicture(JobStatus::Damaged,
                            what + " is larger than what is left of the output limit; its pictures are left out");
        return false;
    }
    try {
        AtomicFile out(target);
        std::vector<char> chunk(kCopyChunk);
        for (std::uint64_t done = 0; done < size;) {
            if (context.StopHere()) return false;
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - done));
            if (!source.readAt(offset + done, chunk.data(), n)) {
                context.LosePicture(JobStatus::Damaged, what + " cannot be read; its pictures are left out");
                return false;
            }
            out.write(chunk.data(), n);
            done += n;
        }
        out.commit();
        context.CountWorkCopy(size);
        return true;
    } catch (const std::system_error& e) {
        context.LosePicture(JobStatus::Failed,
                            what + " could not be copied out (" + e.what() + "); its pictures are left out");
        return false;
    }
}

void HarvestOlePackage(JobContext& context, ByteSource& native,
                       const std::function<void(const std::string& path)>& openCompoundFile) {
    // A stream shorter than the limit is read whole. An empty one gives an empty head, which the
    // header reader refuses, so it ends as a damaged package.
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(native.size(), kPackageHeadBytes)), '\0');
    if (!native.readAt(0, head.data(), head.size())) {
        context.LosePicture(JobStatus::Damaged, "an OLE package that cannot be read; its pictures are left out");
        return;
    }
    const std::optional<OlePackageHeader> header = ReadOlePackageHeader(head, native.size());
    if (!header) {
        context.LosePicture(JobStatus::Damaged, "a damaged OLE package; its pictures are left out");
        return;
    }
    // Pictures are sorted out first: they need neither a work copy nor the leave to open an
    // embedded document.
    if (!PictureMediaType(header->FileName).empty()) {
        WritePackagedPicture(context, native, *header);
        return;
    }
    const DocumentKind* kind = KindForPath(header->FileName);
    if (!kind || (kind->route != RouteId::Container && !IsLegacyOfficeKind(kind))) return;  // holds no document we read
    if (!context.MayOpenEmbedded(header->FileName)) return;
    // The header reader refuses names without a dot, so rfind finds one here and substr gets a
    // valid position.
    const std::size_t dot = header->FileName.rfind('.');
    WorkFile copy(context.JobWorkFolder() + "/embedded-" + std::to_string(context.Inside().size()) + "-package" +
                  LowerAscii(header->FileName.substr(dot)));
    if (!CopyOutOfSource(context, native, header->DataOffset, header->DataSize, "the packaged " + header->FileName,
                         copy.path()))
        return;
    switch (ReadFileSignature(copy.path())) {
        case FileSignature::Zip: {
            // `reading` has to live until the harvest returns, as it puts the copy in the place of
            // the context's input. It ends with this block, before the work file declared above
            // it.
            const auto reading = context.ReadInstead(copy.path(), JobContext::Origin::Embedded);
            ContainerRoute::HarvestPackage(context);
            break;
        }
        case FileSignature::CompoundFile: {
            const auto reading = context.ReadInstead(copy.path(), JobContext::Origin::Embedded);
            // The caller decides how a compound file is opened; the copy's path is good only
            // during this call, so it must not be kept.
            openCompoundFile(copy.path());
            break;
        }
        default: context.AddNote("the packaged " + header->FileName + " is no document Glimmerdoc reads; not opened");
    }
}

// Narrower than the conversion route: kinds that go to another converter, such as FictionBook's,
// are refused, and so is a null kind.
bool IsLegacyOfficeKind(const DocumentKind* kind) {
    return kind && kind->route == RouteId::Conversion &&
           (kind->converter == ConverterId::Doc2x || kind->converter == ConverterId::Ppt2x ||
            kind->converter == ConverterId::Xls2x);
}

bool IsOleObjectName(std::string_view fileName) {
    const std::string lower = LowerAscii(fileName);
    if (lower.ends_with(".bin")) return true;
    return IsLegacyOfficeKind(KindForPath(std::string(fileName)));
}

void HarvestOleObject(JobContext& context, const std::string& path) {
    const RouteModuleFunction harvest =
        LoadRouteModuleFunction(context.options.AppFolder, "ole", "GlimmerdocHarvestOleObject");
    if (!harvest.address) {
        context.AddNote(RouteModuleTrouble("the reader of embedded objects", harvest) + "; its pictures are left out");
        return;
    }
    // The cast takes its type from the declaration in ModuleEntryPoints.h, so the module must be
    // built against the same declaration: a mismatch is not caught here.
    reinterpret_cast<decltype(&GlimmerdocHarvestOleObject)>(harvest.address)(context, path);
}

// Walks the header field by field, each step starting where the last one left pos. With label
// "a.png" (6 bytes with its NUL), original path "C:\a.png" (9), the marker (4), the length (4), a
// temporary path of 9 and the size (4), pos goes 6, 12, 21, 25, 29, 38, 42: the data starts at 42.
// If the size says 100, the stream must hold at least 142 bytes; more is accepted.
std::optional<OlePackageHeader> ReadOlePackageHeader(std::string_view head, std::uint64_t streamSize) {
    // Total size, a type, the label, the original path, a marker, the
    // temporary path with its length, then the file's size and bytes.
    std::size_t pos = 6;
    if (head.size() < pos) return std::nullopt;
    const std::optional<std::string> label = TakeCString(head, pos);
    const std::optional<std::string> original = label ? TakeCString(head, pos) : std::nullopt;
    // Tests only that four bytes were there; the marker's value is not looked at, and zero passes.
    if (!original || !TakeLe32(head, pos)) return std::nullopt;
    const std::optional<std::uint32_t> tempLength = TakeLe32(head, pos);
    // Measured against the head, not the stream, as the size field behind the temporary path must
    // still be read from the head.
    if (!tempLength || *tempLength > head.size() - pos) return std::nullopt;
    pos += *tempLength;
    const std::optional<std::uint32_t> dataSize = TakeLe32(head, pos);
    // Compared by subtraction, with pos checked first, so that neither side can wrap.
    if (!dataSize || pos > streamSize || *dataSize > streamSize - pos) return std::nullopt;
    OlePackageHeader header;
    header.FileName = LastPart(*label);
    // A label may lack the suffix that later decides the kind: with label "Report" and original
    // path "C:\in\Report.docx" the name becomes "Report.docx".
    if (header.FileName.find('.') == std::string::npos) header.FileName = LastPart(*original);
    // The name comes from the document and goes on to name an output file, so an unsafe one
    // refuses the whole package.
    if (!IsSafeFileName(header.FileName) || header.FileName.find('.') == std::string::npos) return std::nullopt;
    header.DataOffset = pos;
    header.DataSize = *dataSize;
    return header;
}

}  // namespace glimmer
