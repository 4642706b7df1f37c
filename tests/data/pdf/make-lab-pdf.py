#!/usr/bin/python3
"""Writes lab.pdf: one page with two 8x4 Lab pictures, 8 bits a sample
(L* byte (x*32 + y*8) mod 256, a* byte x*36 + y, b* byte 255 - x*30 - y*7).
The first ranges a* and b* over -128..127 (as Photoshop writes Lab), the
second keeps the default range of -100..100 for both.

Run from this folder: /usr/bin/python3 make-lab-pdf.py
"""
import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdffile import pdf_file, stream_object  # noqa: E402

W, H = 8, 4
samples = bytes(v for y in range(H) for x in range(W)
                for v in ((x * 32 + y * 8) % 256, x * 36 + y, 255 - x * 30 - y * 7))


stream = stream_object


lab = b"/Type /XObject /Subtype /Image /Width 8 /Height 4 /BitsPerComponent 8 /Filter /FlateDecode /ColorSpace [/Lab "
objects = {
    1: b"<< /Type /Catalog /Pages 2 0 R >>",
    2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
       b"/Resources << /XObject << /Im1 5 0 R /Im2 6 0 R >> >> >>",
    4: stream(b"", b"q 80 0 0 40 0 0 cm /Im1 Do Q q 80 0 0 40 100 0 cm /Im2 Do Q"),
    5: stream(lab + b"<< /WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127] >>]", zlib.compress(samples)),
    6: stream(lab + b"<< /WhitePoint [0.9505 1 1.089] >>]", zlib.compress(samples)),
}
out = pdf_file(objects, b"%PDF-1.4\n")
with open("lab.pdf", "wb") as f:
    f.write(out)
