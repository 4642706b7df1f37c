#pragma once
// Which stored pictures each slide of a PowerPoint 97-2003 presentation shows.
//
// Read from the "PowerPoint Document" stream: the Current User stream points
// at the last edit, whose chain of edits gives the persist directory (persist
// id -> offset, the latest edit winning); the document's slide list gives the
// slides in presentation order; each slide's drawing holds shapes whose
// properties name blip store entries (a picture, a fill, a line fill); each
// entry of the drawing group's blip store points into the "Pictures" stream.
// Masters, notes pages and the handout are read the same way; what they
// show is used, on no slide. A blip store entry that counts references but
// that no drawing read shows is used too (somewhere this reader does not
// look). Nothing is laid out.

#include <optional>
#include <vector>

#include "CompoundStreams.h"
#include "OfficeArt.h"
#include "PackageWriter.h"

namespace b2x {

struct PowerPointStreams {
    ByteSource* document = nullptr;     // "PowerPoint Document"
    ByteSource* currentUser = nullptr;  // "Current User"
    ByteSource* pictures = nullptr;     // "Pictures"
};

// The places of the given pictures (as found in the Pictures stream, the
// indexes of the result are theirs): one list per slide in presentation
// order, and the pictures used on no slide. Nothing when any structure on
// the way cannot be read (no Current User stream, an edit, the persist
// directory, the document, a slide or a drawing that is damaged or missing):
// then nothing is said of any picture rather than something wrong.
std::optional<PicturePlaces> readSlidePictures(const PowerPointStreams& streams,
                                               const std::vector<BlipRef>& pictures);

}  // namespace b2x
