#pragma once
// PDF documents, read with qpdf.
//
// Every image XObject that a page uses (PdfImageUse.h: painted by the page,
// or by a form, tiling pattern or annotation appearance drawn on it) is
// written once, at the first page that uses it, as "page" + the page number
// with at least three digits + "-" + its place among the pictures the page
// uses first, from 1 ("page003-1.jpg"); its report gives every page that
// uses it and its object number. How each picture is written:
// PdfPictureSaver.h. A soft mask (or stencil mask) is written beside its
// picture as "page003-1-mask.png". A picture that cannot be written is lost
// on its own with a note; one of a kind we do not write (JBIG2, a colour
// space without a lossless file format) too, as unsupported.
//
// A PDF that needs a password ends Encrypted with the password notice; one
// with only an owner password is read; one encrypted by a security handler
// qpdf does not read ends Unsupported with a note that names it. A damaged PDF is read as far as qpdf
// repairs it, with a note of what it met; a file that is no PDF, or that
// qpdf cannot repair, is damaged; one that cannot be opened, unreadable.
// The stop and the output limit are looked at between chunks of every
// picture, and the stop between chunks of every content stream too. What
// the pages' content decodes to in all is bounded (PdfImageUse.h): past the
// bound the pictures found so far are written, with a note (Partial). A
// picture's data is decoded only up to its last row.

#include "Route.h"

namespace glimmer {

class PdfRoute : public Route {
public:
    void Harvest(JobContext& context) const override;
};

}  // namespace glimmer
