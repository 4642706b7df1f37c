#pragma once
// Which image XObjects the pages of a PDF use, and on which pages.
//
// A page uses a picture when its content paints it (the Do operator), or
// when something drawn on the page does, at any depth: a form XObject, a
// tiling pattern, an annotation's normal appearance, the group of a soft
// mask set by a graphics state (gs), the glyph procedures of a Type3 font
// selected by Tf (all of the font's glyphs: the text is not decoded). A name
// is looked up in the resources of the content that paints it and, when
// they lack it, in those of what draws that content, out to the page's (as
// old documents and some writers rely on). What a resource dictionary lists
// but no content paints is not used. The pictures come in the order of first
// use: by page, then by the order in which the page's content meets them.
//
// Inline images (BI ... ID ... EI) are listed apart: each distinct one (the
// same dictionary, once its abbreviations are expanded and its colour space
// looked up, and the same data) once, with the pages that paint it. Their
// data is held in memory: at most kMaxInlineBytes of one, at most
// kMaxInlineHeld of all and at most kMaxInlineImages of them; what passes a
// bound is listed with why it is left out.
//
// Content is read as it is decoded, never held whole (PdfContentScanner.h);
// a form is read once per document, however many pages draw it (one that
// paints a name its own resources lack, or an inline image in a colour
// space of the resources: once per resources it is drawn with). What the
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

// An inline image as an image XObject would hold it: its dictionary with
// the keys, filters and colour spaces spelled out (a colour space of the
// resources may refer to the document's objects), and its data as stored.
struct PdfInlineImage {
    std::string dictionary;  // in PDF syntax; empty when left out
    std::string data;
    std::string whyNot;  // when left out: why
    std::vector<int> pages;  // the pages that paint it, from 1, ascending
    int position = 0;  // among the distinct inline images of its first page, from 1
};

// The most of one inline image's data that is kept (the PDF reference
// advises against inline images past 4 KB; real writers stay far below);
// the most of all inline images' data and dictionaries held at once; and
// the most distinct inline images of a document.
inline constexpr std::size_t kMaxInlineBytes = 16u << 20;
inline constexpr std::size_t kMaxInlineHeld = 256u << 20;
inline constexpr std::size_t kMaxInlineImages = 65536;

struct PdfImageUses {
    std::vector<PdfImageUse> images;
    std::vector<PdfInlineImage> inlineImages;  // by first page, then first use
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

// The stream an inline image becomes, new in pdf (never written to the
// document), for PlanPdfPicture and SavePdfPicture; the image's data moves
// into it.
QPDFObjectHandle InlineImageStream(QPDF& pdf, PdfInlineImage& image);

// Walks every page. Throws only what qpdf throws for a page tree it cannot
// read at all.
PdfImageUses FindUsedImages(QPDF& pdf, const std::atomic<bool>* stop, std::uint64_t contentBudget);

}  // namespace glimmer
