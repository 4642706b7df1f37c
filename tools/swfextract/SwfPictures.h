#pragma once
// The picture objects of a Flash movie: finding them, listing them, and
// writing one of them out.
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

// Every picture object in the order of the movie. Throws SwfError when the
// movie cannot be read to its end.
std::vector<PictureObject> ListPictures(ByteSource& movie);

// The listing the engine reads: one line per kind present, JPEG first,
// each ending in CR LF, ids ascending without repeats and runs written as
// ranges, e.g. " [-j] 2 JPEGs: ID(s) 1, 5" and " [-p] 4 PNGs: ID(s) 4, 9-11".
// Nothing before the lines mentions either kind. Empty without pictures.
std::string FormatListing(const std::vector<PictureObject>& pictures);

// Writes the first picture object with this id, which must be of the given
// kind, to out. Throws SwfError when there is none, when it is of the other
// kind, or when it cannot be decoded.
void ExtractPicture(ByteSource& movie, std::uint16_t id, PictureKind kind, ByteSink& out);

}  // namespace glimmer::swf
