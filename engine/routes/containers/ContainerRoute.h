#pragma once
// ZIP containers: Office Open XML, OpenDocument, StarOffice, iWork, EPUB,
// comic archives, XPS, OXPS, DWFX, what the converters make of legacy
// documents, and any document of an unknown suffix.
//
// Reads the archive's entry table and takes every entry whose name has a
// picture suffix and whose folder is not a thumbnail or preview folder, in
// archive order. Each is streamed byte for byte to its final name through a
// temporary file (names that an earlier entry of the job took get a
// counter). An entry that is damaged, encrypted or cannot be written is
// lost on its own with a note; the next entry is tried.
//
// A file that cannot be opened is unreadable; one that is no ZIP archive is
// damaged (unsupported when its suffix names no kind). What the first bytes
// of the document send elsewhere (a compound file in a container's place, a
// .cbz packed as RAR) the route table sends there before this route is
// asked (RouteTable.h).

#include "Route.h"

namespace glimmer {

class ContainerRoute : public Route {
public:
    void Harvest(JobContext& context) const override;

    // Reads the ZIP package at context.InputPath() as this route reads a
    // document: for the routes and parts that have one to read (what a
    // converter wrote, an embedded document), under ReadInstead.
    static void HarvestPackage(JobContext& context);
};

}  // namespace glimmer
