#include "RouteTable.h"

#include "ContainerRoute.h"
#include "ConversionRoute.h"
#include "FlashRoute.h"
#include "HelpRoute.h"

namespace glimmer {

const Route& RouteFor(const DocumentKind* kind) {
    static const ContainerRoute container;
    static const ConversionRoute conversion;
    static const FlashRoute flash;
    static const HelpRoute help;
    if (!kind) return container;
    switch (kind->route) {
        case RouteId::Container: return container;
        case RouteId::Conversion: return conversion;
        case RouteId::Flash: return flash;
        case RouteId::Help: return help;
    }
    return container;
}

}  // namespace glimmer
