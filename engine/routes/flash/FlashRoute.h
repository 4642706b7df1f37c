#pragma once
// Flash movies (.swf). The movie is read by our swfextract tool in two
// passes, PNG then JPEG: a listing names the picture objects of the kind,
// and one run of the tool writes all of them to the destination (the
// object id + .png or .jpg, prefixed with BaseName + "-" unless there is a
// folder per document), telling which it wrote. A listing that ends with the
// damaged status still names the complete objects; an object the tool could
// not write is lost with a note. An id outside 0..65535 in the listing ends
// the job on the error path, as does a destination folder that cannot be
// made.

#include "Route.h"

namespace glimmer {

class FlashRoute : public Route {
public:
    void Harvest(JobContext& context) const override;
};

}  // namespace glimmer
