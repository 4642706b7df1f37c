#pragma once
// Which image XObjects the pages of a PDF use, and on which pages.
//
// A page uses a picture when its content paints it (the Do operator), or
// when a form XObject, a tiling pattern or an annotation's normal
// appearance drawn on the page does, at any depth. What a resource
// dictionary lists but no content paints is not used. Inline images are
// not pictures here. The pictures come in the order of first use: by page,
// then by the order in which the page's content meets them.
//
// Content is read as it is decoded, never held whole (PdfContentScanner.h);
// a form is read once per document, however many pages draw it (one that
// borrows the resources of what draws it: once per such resources). What the
// content of a document may decode to in all is bounded (PdfContentBudget):
// past it the walk ends, and the pictures found so far stay listed. The
// stop is looked at between every decoded chunk.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace glimmer {

struct PdfImageUse {
    QPDFObjectHandle image;  // the image XObject's stream
    std::vector<int> pages;  // the pages that use it, from 1, ascending
};

struct PdfImageUses {
    std::vector<PdfImageUse> images;
    // A line per page (or part of one) whose content could not be read in
    // full: the pictures found before the damage are still listed.
    std::vector<std::string> troubles;
    bool stopped = false;  // stop was set: the list ends early
    bool overBudget = false;  // the content budget was spent: the list ends early (a line in troubles)
    // What qpdf had to repair while the pages were read (and before): its
    // complaints about our own ending of a stream's decoding are not among them.
    std::vector<QPDFExc> warnings;
};

// The decoded content bytes a document of documentBytes may have in all:
// 64 times its size, and at least 256 MiB. Real content compresses far less
// than 64 to 1 (text and drawing some 3 to 10 to 1), so a sound document
// never meets it; a content bomb of a few kilobytes meets it in a second.
std::uint64_t PdfContentBudget(std::uint64_t documentBytes);

// Walks every page. Throws only what qpdf throws for a page tree it cannot
// read at all.
PdfImageUses FindUsedImages(QPDF& pdf, const std::atomic<bool>* stop, std::uint64_t contentBudget);

}  // namespace glimmer
