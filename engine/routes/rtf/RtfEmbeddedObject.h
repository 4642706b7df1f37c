#pragma once
// The documents an RTF document embeds as OLE objects: each object's native
// data (RtfObjectData.h) are copied into the job's work folder, bounded by
// what is left of the output limit, opened as an embedded document and
// removed. A Word, Excel or PowerPoint object (a compound file) is read as
// an OLE object of a package is (EmbeddedOleObject.h), an OLE package
// (class "Package") as its packaged file: a document we read is opened, a
// picture is written under its own name. Other objects (an equation, a
// link, a static picture) hold nothing more than their \result shows, and
// are passed over in silence.
//
// The object's pictures go under the job's naming like those of a
// package's embedded document, its part named "objectN" (N its place among
// the document's objects from 1), with the same depth, budget and stop.
// An object that cannot be read is a note: its pictures are lost, the
// document is not damaged for it.

#include "JobContext.h"
#include "RtfPictureReader.h"

namespace glimmer {

// Reads the object whose data the reader is at (object.objectData).
void HarvestRtfObject(JobContext& context, RtfPictureReader& reader, const RtfPicture& object);

}  // namespace glimmer
