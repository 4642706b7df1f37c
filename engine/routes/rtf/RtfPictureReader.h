#pragma once
// The pictures of a Rich Text Format document, one after another, each
// handed out as the bytes it stores (hex decoded on the fly, or the raw
// bytes of \binN), without holding a picture or the document in memory.
//
// A picture is a \pict group anywhere in the document: in the body, in
// headers and footers, in an object's \result, in a shape's properties.
// Writers add a copy for older readers beside a picture: \nonshppict after
// \*\shppict, \shprslt after a shape's \*\shpinst. Such a copy is not handed
// out when the group before it held a picture; a \nonshppict or \shprslt
// picture that stands alone is.
//
// An OLE object (\object) keeps its data in an \objdata group: an OLE1
// object header and the object's native data, in hex like a picture's.
// When asked to, the reader hands that group out too, as an item of its own
// (objectData), numbered among the objects; the object's \result picture
// is a picture as before.
//
// Nesting is followed with counters of the depth at which the picture and
// those groups began, so any depth costs nothing and nothing recurses.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "RtfTokenizer.h"

namespace glimmer {

enum class RtfPictureKind { Png, Jpeg, Emf, Wmf, Dib, Ddb, MacPict, Unknown };

struct RtfPicture {
    // An object's \objdata rather than a picture: only number and offset
    // below mean anything then, and number counts the objects.
    bool objectData = false;
    int number = 0;  // position in the document from 1, copies for old readers not counted
    RtfPictureKind kind = RtfPictureKind::Unknown;
    std::string kindWord;  // the control word that named the kind ("pngblip", "pmmetafile"), "" when none did
    std::int64_t kindParameter = 0;  // \wmetafileN: the mapping mode N
    std::int64_t width = 0, height = 0;          // \picw, \pich
    std::int64_t goalWidth = 0, goalHeight = 0;  // \picwgoal, \pichgoal (twips)
    std::int64_t bitsPerPixel = 0, planes = 0, widthBytes = 0;  // \wbmbitspixel, \wbmplanes, \wbmwidthbytes
    std::uint64_t offset = 0;  // where its group begins in the document
};

// How the data of a picture ended.
enum class RtfDataEnd {
    Complete,       // the group closed after whole bytes
    Empty,          // the group closed before any data
    OddHexDigits,   // an odd number of hex digits: the last byte is half there
    NotHex,         // a character that is neither a hex digit nor white space
    Truncated,      // the document ended inside the picture
    BinaryCut,      // the document ended inside \binN data
};

class RtfPictureReader {
public:
    explicit RtfPictureReader(StreamSource& source) : tokens_(source) {}

    // From now on \objdata groups are handed out too (objectData).
    void HandOutObjectData() { objectData_ = true; }

    // The next picture (or object data), its data ready to be read; nothing
    // at the end of the document. The data of the picture before that were not read are
    // skipped. Throws std::system_error when the source cannot be read.
    std::optional<RtfPicture> NextPicture();

    // Reads up to out.size() bytes of the current picture's data; returns
    // how many, 0 at the end of its data (then DataEnd() says how it ended).
    std::size_t ReadData(std::span<std::uint8_t> out);
    RtfDataEnd DataEnd() const { return dataEnd_; }

    // The non-hex character met (NotHex).
    char BadCharacter() const { return badCharacter_; }

private:
    void Open(const RtfToken& first);
    void Close();
    void ControlWord(const RtfToken& token);
    void EndData(RtfDataEnd how);

    RtfTokenizer tokens_;
    std::uint64_t depth_ = 0;
    bool groupJustOpened_ = false;  // the next control word names the group (a destination)
    std::uint64_t pictDepth_ = 0;   // 0: not inside a picture or object data
    std::uint64_t primaryDepth_ = 0;   // a \shppict or \shpinst group is open
    std::uint64_t fallbackDepth_ = 0;  // a skipped \nonshppict or \shprslt group is open
    int pictureCountAtPrimary_ = 0;
    bool primaryHeldPicture_ = false;  // the last closed \shppict/\shpinst held a picture
    int count_ = 0;
    bool objectData_ = false;  // \objdata groups are handed out
    int objectCount_ = 0;

    // The current picture.
    RtfPicture picture_;
    bool inData_ = false;      // between NextPicture and the end of its data
    bool dataStarted_ = false;
    RtfDataEnd dataEnd_ = RtfDataEnd::Complete;
    std::span<const std::uint8_t> pending_;  // undelivered bytes of the current token
    bool pendingIsHex_ = false;
    int highNibble_ = -1;
    char badCharacter_ = 0;
};

}  // namespace glimmer
