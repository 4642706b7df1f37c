#pragma once
// The command line of swfextract, apart from main() so that tests call it
// with their own streams.
//
//   swfextract FILE                      lists the picture objects (see FormatListing)
//   swfextract -p ID FILE -o TARGET      writes PNG object ID to TARGET
//   swfextract -j ID FILE -o TARGET      writes JPEG object ID to TARGET
//   swfextract -P IDS FILE -d FOLDER [-n PREFIX]   writes PNG objects
//   swfextract -J IDS FILE -d FOLDER [-n PREFIX]   writes JPEG objects
//
// The batch forms (-P, -J) read the movie once and write each object as its
// tag is met, to FOLDER/PREFIX<id>.png or .jpg, through a temporary file in
// FOLDER, replacing a file of that name. IDS is "all" (every object of the
// kind, in the order of the movie) or ids separated by commas (decimal,
// 0..65535, no blanks; repeats count once). PREFIX may be empty and may not
// hold '/'; FOLDER must exist. Each file written gives one line on out,
// "<id> <bytes>\n" (bytes: the size of the file), in the order of the movie;
// each object asked for and left out (missing, of the other kind, cut off,
// undecodable) gives one line on err, and the run goes on. Memory stays flat
// whatever the size of the movie or of one of its pictures.
//
// Exit status as all our tools give it (ToolExitCodes.h):
//   0 the listing was printed, or the object(s) written;
//   1 damaged input: the file is no readable movie, or an object asked for is
//     missing, of the other kind, cut off or undecodable (-p, -j: no TARGET
//     written or replaced; -P, -J: the other objects are still written). A
//     movie that is damaged or cut off after some objects still gets the
//     listing of the objects that lie whole before the damage, and -P/-J
//     still write those, with one line about the damage;
//   2 a wrong command line;
//   4 TARGET or a file in FOLDER could not be written, or FOLDER does not
//     exist; a batch stops at once and leaves no temporary file behind
//     (files written before stay, with their lines on out).
// Messages go to err, one line each, beginning with "swfextract: ". The
// listing on out is exactly FormatListing's.

#include <ostream>
#include <string>
#include <vector>

namespace glimmer::swf {

int RunSwfExtract(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace glimmer::swf
