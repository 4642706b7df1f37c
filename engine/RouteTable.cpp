#include "RouteTable.h"

#include "ContainerRoute.h"

namespace glimmer {

namespace {
const ContainerRoute kContainerRoute;
}

const Route& RouteForSuffix(const std::string& /*suffix*/) { return kContainerRoute; }

bool IsContainerRoute(const Route& route) { return &route == &kContainerRoute; }

std::optional<Conversion> ConversionForSuffix(const std::string& /*suffix*/) {
    return std::nullopt;
}

}  // namespace glimmer
