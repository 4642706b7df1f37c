#pragma once
// Finding the stored pictures of a Word 97-2003 document.
//
// Inline pictures: the character runs of the text that carry a picture
// location (found through the bin table of character properties) point at a
// picture header in the Data stream, followed by a shape container and blip
// store entries that embed their BLIPs. Floating pictures: the drawing group
// in the table stream holds the blip store, whose entries embed their BLIP or
// point at it by offset in the WordDocument stream; the shape anchors of the
// text say where each floating picture stands. Pictures come in the order of
// the text, inline and floating alike, then the stored pictures that the main
// text does not show; each stored picture once. Only runs whose character is
// the picture character are inline pictures, and blip store entries that
// nothing uses (reference count 0) are no pictures.

#include <cstdint>

#include "ByteSource.h"
#include "OfficeArt.h"

namespace b2x {

struct WordStreams {
    ByteSource* wordDocument = nullptr;  // required
    ByteSource* table0 = nullptr;        // "0Table", may be missing
    ByteSource* table1 = nullptr;        // "1Table", may be missing
    ByteSource* data = nullptr;          // "Data", may be missing
};

// What the file information block tells before any picture is looked for.
struct WordFileInfo {
    bool encrypted = false;
    bool template_ = false;
    bool useTable1 = false;
};

// Reads the start of the file information block. Throws WrongKind when the
// stream does not begin like a Word 97-2003 document.
WordFileInfo readWordFileInfo(ByteSource& wordDocument);

// Collects the pictures of an unencrypted document. Throws Damaged when the
// file information block or the table stream cannot be read; a picture or a
// structure behind them that cannot be read is left out (recorded in out's
// damage) and the pictures of the other parts are still collected.
void collectWordPictures(const WordStreams& streams, BlipCollection& out);

}  // namespace b2x
