#pragma once
// One table maps a document suffix to its route and, for legacy documents,
// to the converter that turns them into a document the container route reads.
// To add a kind of document: write its route (a Route subclass with its
// contract in the header), add its row here, add the source to
// engine/CMakeLists.txt, and add a test with a small real fixture.

#include <optional>
#include <string>

#include "Route.h"

namespace glimmer {

// The route for a lower-cased four-character suffix (".chm", ".swf", ...):
// every suffix without a row of its own takes the container route.
const Route& RouteForSuffix(const std::string& suffix);
bool IsContainerRoute(const Route& route);

enum class Converter { Doc2x, Ppt2x, Fb2ToEpub };
struct Conversion {
    Converter converter;
    std::string convertedName;  // file name inside the job's work folder
};
// The conversion a suffix needs before its route, if any.
std::optional<Conversion> ConversionForSuffix(const std::string& suffix);

}  // namespace glimmer
