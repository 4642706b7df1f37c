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
#include <map>
#include <tuple>
#include <vector>

#include "CompoundStreams.h"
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

// Reads the start of the file information block. Throws OlderVersion for a
// Word 6.0/95 document, WrongKind when the stream does not begin like a Word
// document at all.
WordFileInfo readWordFileInfo(ByteSource& wordDocument);

// Where a picture was found, so that its story can be told (WordStories.h).
struct WordPictureSite {
    enum class Kind {
        Text,         // an inline picture at cp, a position in the whole text
        MainShape,    // a floating shape anchored at cp of the main text
        HeaderShape,  // a floating shape anchored at cp of the header text (from its start)
        Used,         // used (an inline picture whose position is unknown, a
                      // blip store entry that counts references but that no
                      // anchor shows), nowhere known
    };
    Kind kind = Kind::Used;
    std::uint32_t cp = 0;
};

// The sites of each picture, by what tells pictures apart in a BlipCollection
// (record type, id, length).
using PictureKey = std::tuple<std::uint16_t, BlipUid, std::uint32_t>;
using WordPictureSites = std::map<PictureKey, std::vector<WordPictureSite>>;
inline PictureKey pictureKeyOf(const BlipRef& blip) {
    return {blip.type, blip.uid, blip.recordLength};
}

// Collects the pictures of an unencrypted document. Throws Damaged when the
// file information block or the table stream cannot be read; a picture or a
// structure behind them that cannot be read is left out (recorded in out's
// damage) and the pictures of the other parts are still collected. When
// sites is given, every place a picture was found at is added to it.
void collectWordPictures(const WordStreams& streams, BlipCollection& out,
                         WordPictureSites* sites = nullptr);

// The fc/lcb pair of that index in the file information block, and its
// 32-bit value of that index. Throw Damaged when the block is cut off there.
struct FcLcb {
    std::uint32_t fc = 0;
    std::uint32_t lcb = 0;
};
FcLcb readFibPair(ByteSource& wordDocument, std::size_t index);
std::uint32_t readFibLong(ByteSource& wordDocument, std::size_t index);

}  // namespace b2x
