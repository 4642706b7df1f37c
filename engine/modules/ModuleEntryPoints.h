#pragma once
// The functions the route modules export (RouteModule.h), declared once for
// the module that defines each and the route that loads it by name.

#include <string>

namespace glimmer {
class JobContext;
}

extern "C" {
// modules/pdf.so (PdfHarvest.cpp): what PdfRoute::Harvest does.
void GlimmerdocHarvestPdf(glimmer::JobContext& context);
// modules/ole.so (OleHarvest.cpp): what HarvestOleObject does.
void GlimmerdocHarvestOleObject(glimmer::JobContext& context, const std::string& path);
}
