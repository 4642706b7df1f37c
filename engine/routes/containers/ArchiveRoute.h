#pragma once
// Comic books packed as RAR (4 and 5), 7z or tar (.cbr, .cb7, .cbt), and
// .cbz books that are in truth one of these.
//
// Takes the pictures as the container route takes them from a ZIP: every
// file entry whose name has a picture suffix and whose folder is not a
// thumbnail or preview folder, in archive order, under the same names and
// counters. Each is streamed byte for byte to its final name through a
// temporary file. An entry that is damaged, encrypted or cannot be written
// is lost on its own with a note and the next entry is tried; when the
// archive cannot be read past a point, what came before stays and the
// document is damaged.
//
// Damage that libarchive passes over quietly is said: a header passed over
// for a broken checksum makes the document damaged (partial when pictures
// were kept), and a stored RAR entry whose bytes do not match the size or
// CRC of its header is lost like any damaged entry. Entries not taken are
// read through where a solid 7z block needs it, looking at the stop.
//
// A file that cannot be opened is unreadable; one that is none of these
// formats is damaged; one whose entry list is encrypted is encrypted; a 7z
// whose coders claim more memory than we give (ArchiveReader.h) is
// unsupported, and not read at all. A
// .cbr that is in truth a ZIP archive never comes here: the route table
// sends it to the container route (RouteTable.h).

#include <string>

#include "Route.h"

namespace glimmer {

class ArchiveRoute : public Route {
public:
    void Harvest(JobContext& context) const override;
};

// A ZIP document whose directory is missing (the file cut short) or cannot
// be read (why: the ZIP reader's message), read front to back through the
// local headers of its entries instead: each picture entry whose data is
// whole (its CRC checked) is taken as above, the one cut short is left out
// with a note, and the document is damaged with a note that says how many
// pictures were recovered.
void HarvestLocalHeaders(JobContext& context, const std::string& why);

}  // namespace glimmer
