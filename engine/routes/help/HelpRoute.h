#pragma once
// Compiled HTML help (.chm). Our hh tool unpacks the help file's pictures
// (hh -decompile -pictures) into a folder of the job's own work folder; every picture file found below it (.jpg,
// jpeg, .gif, .png, .wmf, .emf, .svg, .bmp; not TIFF), names that begin
// with a dot included, is moved to the destination, which is created when
// missing, under its file name (prefixed with BaseName + "-" unless there is
// a folder per document). Pictures of the same name get the counter of the
// collision policy. A picture that cannot be moved is lost with a note and
// the next one is tried; the unpacking folder is removed afterwards. A
// destination that cannot be made ends the job on the error path.

#include "Route.h"

namespace glimmer {

class HelpRoute : public Route {
public:
    void Harvest(JobContext& context) const override;
};

}  // namespace glimmer
