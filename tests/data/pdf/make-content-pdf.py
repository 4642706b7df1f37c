#!/usr/bin/env python3
"""Writes content.pdf: pictures reached only by walking the content of the
pages, object by object.

Page 1 holds inline images (BI ... ID ... EI) of each kind: a JPEG
(photo.jpg, /F /DCT), Flate RGB (/F /Fl, abbreviated keys), a 1-bit image
mask (/IM true), a 2-bit palette picture whose colour space is a name of the
page's /ColorSpace resources, unfiltered grey data whose bytes read "\\nEI "
(its length is told by its size), and the Flate RGB one a second time
(the same picture). Page 2 selects two Type3 fonts with Tf: one whose glyph
paints an image of the font's own resources, one without resources whose
glyph paints an inline image mask and an image of the page's. Page 3 sets a
graphics state whose soft mask's group paints an image, and draws a form
without resources (its image is the page's) and a form with resources of
its own that lack the image it paints (the page's). Pages 3 and 4 draw a
form holding an inline image, and two images that share one soft mask
(whose pixels are those of the picture in the soft mask's group: the same
file, which a run that writes each file once writes once). Pages 5 and 6
draw a form without resources whose picture only page 6's resources hold.

Run from this folder: python3 make-content-pdf.py
"""
import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdffile import pdf_file, stream_object  # noqa: E402

photo = open("photo.jpg", "rb").read()

objects = {}


def stream(n, entries, data):
    objects[n] = stream_object(entries, data)


def plain(n, text):
    objects[n] = text.encode()


image = "/Type /XObject /Subtype /Image"
box = "/MediaBox [0 0 200 200]"

plain(1, "<< /Type /Catalog /Pages 2 0 R >>")
plain(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] /Count 6 >>")

# Page 1: inline images.
rgb = zlib.compress(bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 10, 20, 30, 40, 50, 60]))  # 3x2
grey_ei = b"\x0aEI \x7f\x00"  # 3x2 grey, unfiltered: reads "\nEI " inside
palette = "[/Indexed /DeviceRGB 3 <FF0000 00FF00 0000FF FFFF00>]"
page1 = (b"q 20 0 0 20 10 10 cm BI /W 20 /H 20 /CS /RGB /BPC 8 /F /DCT ID " + photo + b"\nEI Q\n"
         b"q 30 0 0 20 40 10 cm BI /W 3 /H 2 /CS /RGB /BPC 8 /F /Fl ID " + rgb + b"\nEI Q\n"
         b"q 10 0 0 2 80 10 cm BI /W 10 /H 2 /IM true /D [1 0] ID \xa5\x40\x5a\x80\nEI Q\n"
         b"q 4 0 0 2 100 10 cm BI /W 4 /H 2 /CS /CS0 /BPC 2 ID \x1b\xe4\nEI Q\n"
         b"q 3 0 0 2 120 10 cm BI /W 3 /H 2 /CS /G /BPC 8 ID " + grey_ei + b"\nEI Q\n"
         b"q 30 0 0 20 40 50 cm BI /W 3 /H 2 /CS /RGB /BPC 8 /F /Fl ID " + rgb + b"\nEI Q\n")
plain(3, f"<< /Type /Page /Parent 2 0 R {box} /Contents 30 0 R /Resources << /ColorSpace << /CS0 {palette} >> >> >>")
stream(30, "", page1)

# Page 2: Type3 fonts.
plain(4, f"<< /Type /Page /Parent 2 0 R {box} /Contents 31 0 R "
         "/Resources << /Font << /T1 40 0 R /T2 41 0 R >> /XObject << /Im9 16 0 R >> >> >>")
stream(31, "", b"BT /T1 12 Tf 10 10 Td (a) Tj /T2 12 Tf (b) Tj ET")
plain(40, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] "
          "/CharProcs << /a 42 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
          "/FirstChar 97 /LastChar 97 /Widths [10] /Resources << /XObject << /Gl 15 0 R >> >> >>")
plain(41, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] "
          "/CharProcs << /b 43 0 R >> /Encoding << /Type /Encoding /Differences [98 /b] >> "
          "/FirstChar 98 /LastChar 98 /Widths [10] >>")
stream(42, "", b"10 0 0 0 10 10 d1 q 10 0 0 10 0 0 cm /Gl Do Q")
stream(43, "", b"10 0 0 0 10 10 d1 q 10 0 0 10 0 0 cm BI /W 8 /H 2 /IM true ID \xf0\x0f\nEI Q /Im9 Do")

# Page 3: a soft mask's group, a form without resources, a form whose own
# resources lack what it paints; the form with an inline image; images
# sharing a soft mask.
plain(5, f"<< /Type /Page /Parent 2 0 R {box} /Contents 32 0 R "
         "/Resources << /ExtGState << /GS1 44 0 R >> "
         "/XObject << /Fm1 45 0 R /Fm2 46 0 R /Fm3 47 0 R /Im10 17 0 R /Im11 18 0 R /Im12 19 0 R /Im13 20 0 R >> >> >>")
stream(32, "", b"q /GS1 gs 0 0 100 100 re f Q /Fm1 Do /Fm2 Do /Fm3 Do /Im12 Do /Im13 Do")
plain(44, "<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 48 0 R >> >>")
stream(48, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] "
           "/Group << /S /Transparency /CS /DeviceGray >> /Resources << /XObject << /Mk 21 0 R >> >>",
       b"100 0 0 100 0 0 cm /Mk Do")
stream(45, "/Type /XObject /Subtype /Form /BBox [0 0 100 100]", b"/Im10 Do")
stream(46, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Other 22 0 R >> >>",
       b"/Im11 Do")
stream(47, "/Type /XObject /Subtype /Form /BBox [0 0 100 100]",
       b"q 2 0 0 2 0 0 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x11\x22\x33\x44\nEI Q")
# Page 4: the form with the inline image and one of the images sharing the mask.
plain(6, f"<< /Type /Page /Parent 2 0 R {box} /Contents 33 0 R "
         "/Resources << /XObject << /Fm3 47 0 R /Im13 20 0 R >> >> >>")
stream(33, "", b"/Fm3 Do /Im13 Do")
# Pages 5 and 6 draw a form without resources that paints /ImP: page 5's
# resources lack it, page 6's have it.
plain(7, f"<< /Type /Page /Parent 2 0 R {box} /Contents 34 0 R /Resources << /XObject << /Fm4 49 0 R >> >> >>")
plain(8, f"<< /Type /Page /Parent 2 0 R {box} /Contents 34 0 R "
         "/Resources << /XObject << /Fm4 49 0 R /ImP 24 0 R >> >> >>")
stream(34, "", b"/Fm4 Do")
stream(49, "/Type /XObject /Subtype /Form /BBox [0 0 100 100]", b"/ImP Do")


def grey(n, w, h, seed):
    stream(n, f"{image} /Width {w} /Height {h} /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
           zlib.compress(bytes((seed + 17 * i) % 256 for i in range(w * h))))


grey(15, 4, 4, 1)    # the glyph's, in the font's resources
grey(16, 4, 4, 2)    # the page's, painted by a glyph of a font without resources
grey(17, 4, 4, 3)    # painted by the form without resources
grey(18, 4, 4, 4)    # painted by the form whose resources lack it
grey(21, 4, 4, 5)    # in the soft mask's group
grey(22, 4, 4, 6)    # in a form's resources, never painted
grey(24, 4, 4, 7)    # painted by the form of pages 5 and 6, in page 6's resources only
grey(23, 4, 4, 5)    # the soft mask shared by Im12 and Im13: the same pixels as the group's
stream(19, f"{image} /Width 4 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 23 0 R "
           "/Filter /FlateDecode", zlib.compress(bytes(range(48))))
stream(20, f"{image} /Width 4 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 23 0 R "
           "/Filter /FlateDecode", zlib.compress(bytes(range(100, 148))))

open("content.pdf", "wb").write(pdf_file(objects, b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"))
