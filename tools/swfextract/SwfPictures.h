#pragma once
// The picture objects of a Flash movie: finding them, listing them, and
// writing them out.
//
// JPEG objects: DefineBits (its data joined to the movie's JPEGTables),
// DefineBitsJPEG2, and DefineBitsJPEG3/4 whose image data is JPEG (their
// separate alpha plane is not part of the file). PNG objects: DefineBitsLossless
// and DefineBitsLossless2 (encoded to PNG), and DefineBitsJPEG2/3/4 whose
// image data is a PNG file already (written as stored). Image data of any
// other kind (GIF) belongs to neither list.

#include <cstdint>
#include <string>
#include <vector>

#include "ByteStreams.h"

namespace glimmer::swf {

enum class PictureKind { Jpeg, Png };

struct PictureObject {
    std::uint16_t id = 0;
    std::uint16_t tagCode = 0;
    PictureKind kind = PictureKind::Jpeg;
};

// The picture objects of a movie whose body may be damaged or cut off.
struct PictureListing {
    std::vector<PictureObject> pictures;  // the complete objects, in the order of the movie
    std::string damage;                   // why the movie could not be read to its end, or empty
};

// Every picture object that lies whole in the movie, in its order; reading
// stops where the movie is damaged or ends early, and says why in damage.
// Throws SwfError when the file is no movie at all (its header).
PictureListing ListCompletePictures(ByteSource& movie);

// The listing the engine reads: one line per kind present, JPEG first,
// each ending in CR LF, ids ascending without repeats and runs written as
// ranges, e.g. " [-j] 2 JPEGs: ID(s) 1, 5" and " [-p] 4 PNGs: ID(s) 4, 9-11".
// Nothing before the lines mentions either kind. Empty without pictures.
std::string FormatListing(const std::vector<PictureObject>& pictures);

// Where the objects of ExtractPictures go, and what is said about those left
// out. Each object is begun, then either written or dropped.
class PictureTargets {
  public:
    virtual ~PictureTargets() = default;
    // The object's bytes go to the sink returned, until written() or dropped().
    virtual ByteSink& begin(std::uint16_t id) = 0;
    // All of the object is in the sink.
    virtual void written(std::uint16_t id) = 0;
    // The object failed halfway: what went to the sink is to be thrown away.
    virtual void dropped(std::uint16_t id) = 0;
    // An object asked for is left out (missing, of the other kind, cut off,
    // undecodable); why is a message for the user.
    virtual void leftOut(std::uint16_t id, const std::string& why) = 0;
};

struct PictureSelection {
    PictureKind kind = PictureKind::Jpeg;
    std::vector<std::uint16_t> ids;  // empty: every object of the kind
};

// Writes the selected objects in one pass over the movie, each as its tag is
// met, streaming: memory stays flat whatever the size of the movie or of a
// tag. An object is the first picture tag with its id (later tags with the
// same id are redefinitions, which players ignore too). With ids given the
// pass ends once every id was met; ids not met are left out at the end, in
// the order given. A failure of the sinks (std::system_error and the like)
// passes through at once; everything else is reported and the pass goes on.
// Returns why the movie could not be read to its end, or empty; throws
// SwfError when the file is no movie at all (its header).
std::string ExtractPictures(ByteSource& movie, const PictureSelection& selection,
                            PictureTargets& targets);

// Writes the first picture object with this id, which must be of the given
// kind, to out. Throws SwfError when there is none, when it is of the other
// kind, or when it cannot be decoded or is cut off.
void ExtractPicture(ByteSource& movie, std::uint16_t id, PictureKind kind, ByteSink& out);

}  // namespace glimmer::swf
