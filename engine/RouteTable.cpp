#include "RouteTable.h"

#include "ContainerRoute.h"
#include "FlashRoute.h"
#include "HelpRoute.h"

namespace glimmer {

namespace {
const ContainerRoute kContainerRoute;
const FlashRoute kFlashRoute;
const HelpRoute kHelpRoute;
}  // namespace

const Route& RouteForSuffix(const std::string& suffix) {
    if (suffix == ".chm") return kHelpRoute;
    if (suffix == ".swf") return kFlashRoute;
    return kContainerRoute;
}

bool IsContainerRoute(const Route& route) { return &route == &kContainerRoute; }

std::optional<Conversion> ConversionForSuffix(const std::string& suffix) {
    if (suffix == ".doc") return Conversion{Converter::Doc2x, "glimmerdoc_tmp.docx"};
    if (suffix == ".dot") return Conversion{Converter::Doc2x, "glimmerdoc_tmp.dotx"};
    if (suffix == ".ppt" || suffix == ".pps" || suffix == ".pot") return Conversion{Converter::Ppt2x, "glimmerdoc_tmp.pptx"};
    if (suffix == ".fb2") return Conversion{Converter::Fb2ToEpub, "glimmerdoc_tmp.epub"};
    return std::nullopt;
}

}  // namespace glimmer
