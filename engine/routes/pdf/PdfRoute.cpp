/*
 * Looks up the harvest function in the "pdf" route module under the app folder and hands it the
 * job; if it does not load, the document ends Failed.
 */
#include "PdfRoute.h"

#include "JobContext.h"
#include "RouteModule.h"
#include "modules/ModuleEntryPoints.h"

namespace glimmer {

void PdfRoute::Harvest(JobContext& context) const {
    const RouteModuleFunction harvest = LoadRouteModuleFunction(context.options.AppFolder, "pdf", "GlimmerdocHarvestPdf");
    if (!harvest.address) {
        context.DocumentTrouble(JobStatus::Failed, RouteModuleTrouble("the PDF reader", harvest));
        return;
    }
    reinterpret_cast<decltype(&GlimmerdocHarvestPdf)>(harvest.address)(context);
}

}  // namespace glimmer
