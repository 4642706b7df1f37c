#pragma once
// Which story of a Word 97-2003 document shows each stored picture: the body
// (with its text boxes), a header, a footer, the footnotes, the endnotes or
// the comments.
//
// The text of every story lies in one run of character positions, the
// stories one after the other in a fixed order, each as long as the file
// information block says. An inline picture's position tells its story; a
// floating shape of the main text is in the body; one of the headers and
// footers is told header or footer by the story of its anchor in the header
// text (the header text is cut into the stories of each section's headers
// and footers by its own table, after the six note separators). What cannot
// be told truthfully (a picture in a text box of a header, whose box could be
// in a header or a footer; one whose position is unknown) is used, in no
// known story. Nothing is laid out.

#include <optional>
#include <vector>

#include "OfficeArt.h"
#include "PackageWriter.h"
#include "WordPictures.h"

namespace b2x {

// The places of the given pictures (as collected from the document; the
// indexes of the result are theirs). Nothing when the file information
// block or the table stream cannot be read.
std::optional<PicturePlaces> readWordStories(const WordStreams& streams,
                                             const std::vector<BlipRef>& pictures);

}  // namespace b2x
