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
// A document that is in truth a ZIP archive (a .docx saved as .doc) is read
// as one.

#include <string_view>

#include "Route.h"

namespace glimmer {

class ConversionRoute : public Route {
public:
    void Harvest(JobContext& context) const override;
};

// Converts the context's input with the converter into a package with the
// given suffix and harvests that package.
void ConvertThenHarvest(JobContext& context, ConverterId converter, std::string_view convertedSuffix);

// True for the path of a package a converter wrote for ConvertThenHarvest
// or for an embedded legacy document. Its slides, paragraphs and chapters
// say where the document shows its pictures only when the package says so
// (ToldPicturePlaces); otherwise they only carry the pictures.
bool IsConvertedPackagePath(std::string_view path);

}  // namespace glimmer
