#pragma once
// Rich Text Format documents.
//
// Reads the document front to back with our own streaming tokenizer and
// writes every \pict picture (body, headers and footers, objects' results,
// shapes) as it is stored: PNG, JPEG and EMF alone, metafiles with their
// placeable header, bitmaps with their file header, PICT with its empty
// 512-byte lead (RtfPictureFile.h says how). Each is named "image" + its
// position in the document from 1 + its suffix (image1.png, image2.jpg),
// after the job's naming, and streamed to that name through a temporary file.
// A copy kept only for older readers (\nonshppict after \shppict) is left
// out and not counted.
//
// The documents and pictures its OLE objects (\objdata) embed are opened
// after them as embedded documents (RtfEmbeddedObject.h), unless the
// engine's options leave embedded documents out.
//
// A picture of an unknown kind, or whose data are damaged (broken or odd
// hex, cut off by the end of the document) is lost with a note and counts
// in the numbering all the same, so the names of the others do not depend
// on it. A file that cannot be opened is unreadable; one that does not begin
// as RTF is damaged.

#include "Route.h"

namespace glimmer {

class RtfRoute : public Route {
public:
    void Harvest(JobContext& context) const override;
};

}  // namespace glimmer
