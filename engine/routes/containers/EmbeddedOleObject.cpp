#include "EmbeddedOleObject.h"

#include "DocumentKinds.h"
#include "LittleEndian.h"
#include "PathHelpers.h"
#include "RouteModule.h"
#include "SafeName.h"
#include "modules/ModuleEntryPoints.h"

namespace glimmer {

namespace {

// The NUL-terminated text at pos, moving pos behind it; nothing when the
// head ends first.
std::optional<std::string> TakeCString(std::string_view head, std::size_t& pos) {
    const std::size_t end = head.find('\0', pos);
    if (end == std::string_view::npos) return std::nullopt;
    std::string text(head.substr(pos, end - pos));
    pos = end + 1;
    return text;
}

std::optional<std::uint32_t> TakeLe32(std::string_view head, std::size_t& pos) {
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

}  // namespace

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
    reinterpret_cast<decltype(&GlimmerdocHarvestOleObject)>(harvest.address)(context, path);
}

std::optional<OlePackageHeader> ReadOlePackageHeader(std::string_view head, std::uint64_t streamSize) {
    // Total size, a type, the label, the original path, a marker, the
    // temporary path with its length, then the file's size and bytes.
    std::size_t pos = 6;
    if (head.size() < pos) return std::nullopt;
    const std::optional<std::string> label = TakeCString(head, pos);
    const std::optional<std::string> original = label ? TakeCString(head, pos) : std::nullopt;
    if (!original || !TakeLe32(head, pos)) return std::nullopt;
    const std::optional<std::uint32_t> tempLength = TakeLe32(head, pos);
    if (!tempLength || *tempLength > head.size() - pos) return std::nullopt;
    pos += *tempLength;
    const std::optional<std::uint32_t> dataSize = TakeLe32(head, pos);
    if (!dataSize || pos > streamSize || *dataSize > streamSize - pos) return std::nullopt;
    OlePackageHeader header;
    header.FileName = LastPart(*label);
    if (header.FileName.find('.') == std::string::npos) header.FileName = LastPart(*original);
    if (!IsSafeFileName(header.FileName) || header.FileName.find('.') == std::string::npos) return std::nullopt;
    header.DataOffset = pos;
    header.DataSize = *dataSize;
    return header;
}

}  // namespace glimmer
