#pragma once
// The command line of swfextract, apart from main() so that tests call it
// with their own streams.
//
//   swfextract FILE                 lists the picture objects (see FormatListing)
//   swfextract -p ID FILE -o TARGET writes PNG object ID to TARGET
//   swfextract -j ID FILE -o TARGET writes JPEG object ID to TARGET
//
// Exit status as all our tools give it (ToolExitCodes.h):
//   0 the listing was printed, or the object was written;
//   1 damaged input: the file is no readable movie, or the object is missing,
//     of the other kind, cut off or undecodable (no TARGET written or
//     replaced). A movie that is damaged or cut off after some objects still
//     gets the listing of the objects that lie whole before the damage;
//   2 a wrong command line;
//   4 TARGET could not be written.
// Messages go to err, one line each, beginning with "swfextract: ". The
// listing on out is exactly FormatListing's.

#include <ostream>
#include <string>
#include <vector>

namespace glimmer::swf {

int RunSwfExtract(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace glimmer::swf
