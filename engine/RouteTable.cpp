/*
 * Chooses the route object by the kind's route id. The routes are function-local statics shared by
 * all callers, so the caller gets a reference it must not delete and which stays valid while the
 * program runs.
 */
#include "RouteTable.h"

#include "ArchiveRoute.h"
#include "ContainerRoute.h"
#include "ConversionRoute.h"
#include "FlashRoute.h"
#include "HelpRoute.h"
#include "PdfRoute.h"
#include "RtfRoute.h"

namespace glimmer {

const Route& RouteFor(const DocumentKind* kind) {
    static const ContainerRoute container;
    static const ConversionRoute conversion;
    static const FlashRoute flash;
    static const HelpRoute help;
    static const ArchiveRoute archive;
    static const PdfRoute pdf;
    static const RtfRoute rtf;
    if (!kind) return container;
    switch (kind->route) {
        case RouteId::Container: return container;
        case RouteId::Conversion: return conversion;
        case RouteId::Flash: return flash;
        case RouteId::Help: return help;
        case RouteId::Archive: return archive;
        case RouteId::Pdf: return pdf;
        case RouteId::Rtf: return rtf;
    }
    // Reached only by a route id outside the cases above.
    return container;
}

}  // namespace glimmer
