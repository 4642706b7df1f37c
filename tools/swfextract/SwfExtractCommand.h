#pragma once
// The command line of swfextract, apart from main() so that tests call it
// with their own streams.
//
//   swfextract FILE                 lists the picture objects (see FormatListing)
//   swfextract -p ID FILE -o TARGET writes PNG object ID to TARGET
//   swfextract -j ID FILE -o TARGET writes JPEG object ID to TARGET
//
// Exit status: 0 when the listing was printed or the object was written,
// 1 when the movie or the object is unusable (message on err, no TARGET
// written or replaced), 2 for a wrong command line.

#include <ostream>
#include <string>
#include <vector>

namespace glimmer::swf {

int RunSwfExtract(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace glimmer::swf
