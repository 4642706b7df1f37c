#!/usr/bin/env python3
"""Writes structure.pdf: a PDF put together object by object, to show which
pictures a page uses and how each kind of image is written.

Page 1 paints a JPEG (photo.jpg, stored as is), a form that paints a JPEG
wrapped in Flate (tiny.jpg from tests/data/swf) and a 1-bit stencil mask,
and an RGB picture with an ICC profile (Ghostscript's srgb.icc); its
resources also list a JPEG no content paints, and its content has an inline
image. Page 2 paints the photo again, a JBIG2 picture and a Lab picture
(neither is written) and a tiling pattern that paints a 4-bit palette
picture. Page 3 has no content, only an annotation whose appearance paints a
16-bit grey picture with a soft mask.

Run from this folder: python3 make-structure-pdf.py
"""
import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdffile import pdf_file, stream_object  # noqa: E402

here = "."
photo = open(f"{here}/photo.jpg", "rb").read()
tiny = open(f"{here}/../swf/tiny.jpg", "rb").read()
icc = open("/usr/share/color/icc/ghostscript/srgb.icc", "rb").read()

objects = {}


def stream(n, entries, data):
    objects[n] = stream_object(entries, data)


def plain(n, text):
    objects[n] = text.encode()


plain(1, "<< /Type /Catalog /Pages 2 0 R >>")
plain(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>")
box = "/MediaBox [0 0 200 200]"
plain(3, f"<< /Type /Page /Parent 2 0 R {box} /Contents 30 0 R "
         "/Resources << /XObject << /Im1 10 0 R /Fm1 20 0 R /Unused 15 0 R /Im8 16 0 R >> >> >>")
plain(4, f"<< /Type /Page /Parent 2 0 R {box} /Contents 31 0 R "
         "/Resources << /XObject << /Im1 10 0 R /Im5 17 0 R /Im6 18 0 R >> /Pattern << /P1 21 0 R >> >> >>")
plain(5, f"<< /Type /Page /Parent 2 0 R {box} /Annots [22 0 R] >>")

stream(30, "", b"q 20 0 0 20 0 0 cm /Im1 Do Q /Fm1 Do\n"
               b"BI /W 2 /H 2 /CS /G /BPC 8 ID \x00\x40\x80\xff EI\n"
               b"q 10 0 0 10 50 50 cm /Im8 Do Q")
stream(31, "", b"/Im1 Do /Im5 Do /Im6 Do /Pattern cs /P1 scn 0 0 100 100 re f")

# The form: a Flate-wrapped JPEG and a stencil mask.
stream(20, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] "
           "/Resources << /XObject << /Im2 11 0 R /Im7 19 0 R >> >>", b"/Im2 Do /Im7 Do")
# The tiling pattern: a palette picture.
stream(21, "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] "
           "/XStep 10 /YStep 10 /Resources << /XObject << /Im3 12 0 R >> >>", b"10 0 0 10 0 0 cm /Im3 Do")
plain(22, "<< /Type /Annot /Subtype /Square /Rect [10 10 60 60] /AP << /N 23 0 R >> >>")
stream(23, "/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /XObject << /Im4 13 0 R >> >>",
       b"50 0 0 50 0 0 cm /Im4 Do")

image = "/Type /XObject /Subtype /Image"
stream(10, f"{image} /Width 20 /Height 20 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode", photo)
stream(11, f"{image} /Width 8 /Height 6 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
           "/Filter [/FlateDecode /DCTDecode]", zlib.compress(tiny))
stream(15, f"{image} /Width 8 /Height 6 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode", tiny)
# 6x4 palette picture, 4 bits per index, four colours.
indices = bytes([0x01, 0x23, 0x01, 0x12, 0x30, 0x12, 0x23, 0x01, 0x23, 0x30, 0x12, 0x30])
stream(12, f"{image} /Width 6 /Height 4 /ColorSpace [/Indexed /DeviceRGB 3 <FF0000 00FF00 0000FF FFFFFF>] "
           "/BitsPerComponent 4 /Filter /FlateDecode", zlib.compress(indices))
# 5x3 16-bit grey, and its 8-bit soft mask.
grey16 = b"".join((i * 4000).to_bytes(2, "big") for i in range(15))
stream(13, f"{image} /Width 5 /Height 3 /ColorSpace /DeviceGray /BitsPerComponent 16 /SMask 14 0 R "
           "/Filter /FlateDecode", zlib.compress(grey16))
stream(14, f"{image} /Width 5 /Height 3 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
       zlib.compress(bytes(range(0, 150, 10))))
# 4x2 RGB with an ICC profile, uncompressed.
stream(16, f"{image} /Width 4 /Height 2 /ColorSpace [/ICCBased 24 0 R] /BitsPerComponent 8",
       bytes(range(0, 240, 10)))
stream(24, "/N 3 /Filter /FlateDecode", zlib.compress(icc))
# Not written: JBIG2 (the data is never looked at) and Lab.
stream(17, f"{image} /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode",
       b"\x00" * 8)
stream(18, f"{image} /Width 2 /Height 1 /ColorSpace [/Lab << /WhitePoint [0.95 1 1.09] >>] "
           "/BitsPerComponent 8", b"\x80\x00\x00\x40\x10\x10")
# 10x2 stencil mask, 1 bit.
stream(19, f"{image} /Width 10 /Height 2 /ImageMask true", bytes([0xA5, 0x40, 0x5A, 0x80]))

open("structure.pdf", "wb").write(pdf_file(objects, b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"))
