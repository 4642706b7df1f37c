#pragma once
// A route turns one kind of document into pictures in the job's destination.
//
// Contract of every route: it reads context.InputPath() (the document, or
// what a conversion made of it), writes each picture under a name claimed
// from the context and records it there (RecordPicture). A picture that
// cannot be read or written is lost on its own (LosePicture) and the route
// goes on with the next; a document it cannot read at all is a document
// trouble (DocumentTrouble). It throws only for what ends the job on the
// error path (the destination cannot be made). It asks StopHere() before
// each picture. It never writes outside the destination and the job's
// work folder.

#include "JobContext.h"

namespace glimmer {

class Route {
public:
    virtual ~Route() = default;
    virtual void Harvest(JobContext& context) const = 0;
};

}  // namespace glimmer
