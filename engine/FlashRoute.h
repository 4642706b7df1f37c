#pragma once
// Flash movies (.swf). The movie is read by our swfextract tool: a listing
// names the PNG and JPEG picture objects, and one run per object writes it
// to its target in the destination (the object id + .png or .jpg, prefixed
// with BaseName + "-" unless there is a folder per document). A listing that
// ends with the damaged status still names the complete objects; an object
// whose run fails is lost with a note and the next one is tried. An id
// outside 0..65535 ends the job on the error path, as does a destination
// folder that cannot be made.

#include "Route.h"

namespace glimmer {

class FlashRoute : public Route {
public:
    void Harvest(JobContext& context) const override;
};

}  // namespace glimmer
