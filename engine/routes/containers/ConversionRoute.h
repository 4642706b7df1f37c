#pragma once
// Legacy Word, PowerPoint and Excel documents and FictionBook books: our
// converter of the kind (doc2x, ppt2x, xls2x, fb2toepub) writes a package of the document's
// pictures into the job's work folder, and the container route harvests it.
// The package is a local of the route and is removed after it; the job's
// DocumentPath stays the document the user named.
//
// The converter's end is a trouble of the document (damaged, encrypted,
// failed) and every line it printed a note; what it wrote is harvested
// whatever its end, so a damaged document still gives its readable pictures.
// A document that is in truth a ZIP archive (a .docx saved as .doc) never
// comes here: the route table sends it to the container route. The route
// table sends here a compound file under a container's suffix or one the
// table lacks (a password-protected package, a legacy document renamed):
// presentations (pptx, potx, ppsx, sldm and their kin, any suffix beginning
// with p or sld) go to ppt2x, everything else to doc2x; both recognise a
// password-protected package.

#include <string_view>

#include "Route.h"

namespace glimmer {

class ConversionRoute : public Route {
public:
    void Harvest(JobContext& context) const override;
};

// Converts the context's input with the converter into a package with the
// given suffix in the job's work folder, reads that package with the
// container route as one a converter wrote (JobContext::Origin::Converted),
// and removes it (on the error path it stays, with the job's work folder,
// for inspection). The converter's end is a trouble
// of the input: of the document, or a note for an embedded one. The package
// is glimmerdoc_tmp.SUFFIX for the job's document, embedded-N-converted.SUFFIX
// for a document embedded N deep.
void ConvertThenHarvest(JobContext& context, ConverterId converter, std::string_view convertedSuffix);

}  // namespace glimmer
