#pragma once
// ZIP containers: Office Open XML, OpenDocument, StarOffice, iWork, EPUB,
// comic archives, XPS, OXPS, DWFX, and what the converters make of legacy
// documents.
//
// Reads the archive's entry table and takes every entry whose name has a
// picture suffix and whose folder is not a thumbnail or preview folder. Each
// is streamed byte for byte straight to its final name through a temporary
// file (names that an earlier entry of the job took get a counter), so no
// unrelated file is ever replaced and nothing half-written is left. Counts
// the pictures written. Encrypted entries are skipped with the password
// notice. A file that is not a readable archive yields nothing. A failed
// write or a damaged entry ends the job on the error path.

#include "Route.h"

namespace glimmer {

class ContainerRoute : public Route {
public:
    void Harvest(JobContext& context) const override;
};

}  // namespace glimmer
