/*
 * Settles a document's route in two steps: its kind gives a first id, with the container route
 * standing in when there is no kind, and the signature may then replace that id once. The final id
 * is looked up in a static table that pairs each id with its name and route object. RouteName
 * reads the same table, so a route and the name shown for it come from one row.
 */
#include "RouteTable.h"

#include <algorithm>
#include <array>

#include "ArchiveRoute.h"
#include "ContainerRoute.h"
#include "ConversionRoute.h"
#include "FlashRoute.h"
#include "HelpRoute.h"
#include "PdfRoute.h"
#include "RtfRoute.h"

namespace glimmer {

namespace {

struct RouteEntry {
    RouteId id;
    std::string_view name;
    const Route& route;
};

const ContainerRoute kContainer;
const ConversionRoute kConversion;
const FlashRoute kFlash;
const HelpRoute kHelp;
const ArchiveRoute kArchive;
const PdfRoute kPdf;
const RtfRoute kRtf;

// The container row must stay first, because EntryFor falls back to the front row for an id the
// table lacks.
const std::array kRoutes{
    RouteEntry{RouteId::Container, "container", kContainer},
    RouteEntry{RouteId::Conversion, "conversion", kConversion},
    RouteEntry{RouteId::Flash, "flash", kFlash},
    RouteEntry{RouteId::Help, "help", kHelp},
    RouteEntry{RouteId::Archive, "archive", kArchive},
    RouteEntry{RouteId::Pdf, "pdf", kPdf},
    RouteEntry{RouteId::Rtf, "rtf", kRtf},
};

const RouteEntry& EntryFor(RouteId id) {
    const auto found = std::find_if(kRoutes.begin(), kRoutes.end(), [id](const RouteEntry& e) { return e.id == id; });
    return found == kRoutes.end() ? kRoutes.front() : *found;
}

// The comic-book kind read as ZIP: the row whose suffixes hold "cbz".
bool IsZipComicKind(const DocumentKind& kind) {
    return std::find(kind.suffixes.begin(), kind.suffixes.end(), "cbz") != kind.suffixes.end();
}

}  // namespace

RouteChoice RouteFor(const DocumentKind* kind, FileSignature signature) {
    const RouteId bySuffix = kind ? kind->route : RouteId::Container;
    RouteId id = bySuffix;
    std::string_view note;
    // The tests read bySuffix, not id, so one overruling never triggers another. The note stays
    // empty in this case, unlike in the two below.
    if (bySuffix == RouteId::Container && signature == FileSignature::CompoundFile) {
        id = RouteId::Conversion;
    } else if (kind && bySuffix == RouteId::Container && IsZipComicKind(*kind) && IsPictureArchiveSignature(signature)) {
        // Some .cbz books are packed as RAR, 7z or tar.
        id = RouteId::Archive;
        note = "the document is a RAR, 7z or tar archive; read as one";
    } else if ((bySuffix == RouteId::Archive || bySuffix == RouteId::Conversion) && signature == FileSignature::Zip) {
        // Many .cbr books are ZIP archives renamed, and a .docx saved as .doc is one too.
        id = RouteId::Container;
        note = "the document is a ZIP archive; read as one";
    }
    const RouteEntry& entry = EntryFor(id);
    // The id is taken from the row found, so it matches the route even if EntryFor fell back.
    return {entry.id, entry.route, note};
}

std::string_view RouteName(RouteId route) { return EntryFor(route).name; }

}  // namespace glimmer
