#pragma once
// Which image XObjects the pages of a PDF use, and on which pages.
//
// A page uses a picture when its content paints it (the Do operator), or
// when a form XObject, a tiling pattern or an annotation's normal
// appearance drawn on the page does, at any depth. What a resource
// dictionary lists but no content paints is not used. Inline images are
// not pictures here. The pictures come in the order of first use: by page,
// then by the order in which the page's content meets them.

#include <atomic>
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
};

// Walks every page. Throws only what qpdf throws for a page tree it cannot
// read at all.
PdfImageUses FindUsedImages(QPDF& pdf, const std::atomic<bool>* stop);

}  // namespace glimmer
