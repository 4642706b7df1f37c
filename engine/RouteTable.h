#pragma once
// Maps the route of a document kind (DocumentKinds.h) to the code that
// takes it.

#include "DocumentKinds.h"
#include "Route.h"

namespace glimmer {

// The route of a kind; documents of no known kind try the container route,
// which reads any ZIP archive and calls anything else unsupported.
const Route& RouteFor(const DocumentKind* kind);

}  // namespace glimmer
