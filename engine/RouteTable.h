#pragma once
// The one place that picks the route of a document: by its kind (the suffix,
// DocumentKinds.h) and by what its first bytes say it is, which overrule the
// suffix where a document is known to come under another's name.

#include <string_view>

#include "DocumentKinds.h"
#include "FileSignature.h"

namespace glimmer {

class Route;

// The route a document takes, and the note that says so when its bytes
// overruled its suffix ("" when they did not, or when the route says why
// itself).
struct RouteChoice {
    RouteId id;
    const Route& route;
    std::string_view note;
};

// Documents of no known kind try the container route, which reads any ZIP
// archive and calls anything else unsupported. By the first bytes:
// - a compound file under a container's suffix, or under one the table
//   lacks (a password-protected package, a legacy document renamed), goes
//   to the conversion route, which picks the converter by the suffix;
// - a .cbz that is a RAR, 7z or tar archive goes to the archive route;
// - a .cbr, .cb7, .cbt or a legacy document that is a ZIP archive goes to
//   the container route.
RouteChoice RouteFor(const DocumentKind* kind, FileSignature signature);

// The name of a route, as --list-kinds gives it ("container", "conversion", ...).
std::string_view RouteName(RouteId route);

}  // namespace glimmer
