#pragma once
// Flash movies (.swf). The movie is read by our swfextract tool: a listing
// names the PNG and JPEG picture objects, and one run per object writes it
// to its target in the destination (the object id + .png or .jpg, prefixed
// with BaseName + "-" unless there is a folder per document). Counts the
// objects whose extraction ended with status 0. A listing that fails or
// names no pictures gives an empty pass; an id outside 0..65535 ends the job
// on the error path, as does a destination folder that cannot be made.

#include "Route.h"

namespace glimmer {

class FlashRoute : public Route {
public:
    void Harvest(JobContext& context) const override;
};

}  // namespace glimmer
