#!/usr/bin/python3
"""Writes gs-few-bits.pdf with Ghostscript from a PostScript program of six
12x6 raster images: CMYK of 1, 2 and 4 bits a sample, then RGB of 1, 2 and
4 bits (sample (x*3 + y*5 + c*7 + x*y) mod 2^bits of component c). Flate,
no downsampling, the colours left as they are, none inline.

Run from this folder: /usr/bin/python3 make-gs-few-bits.py
"""
import subprocess

W, H = 12, 6


def hexrow(y, bits, components):
    acc, n, out = 0, 0, ""
    for x in range(W):
        for c in range(components):
            acc = (acc << bits) | ((x * 3 + y * 5 + c * 7 + x * y) % (1 << bits))
            n += bits
            while n >= 8:
                out += "%02X" % ((acc >> (n - 8)) & 255)
                n -= 8
    if n:
        out += "%02X" % ((acc << (8 - n)) & 255)
    return out


def draw(bits, components, y):
    data = "\n".join(hexrow(r, bits, components) for r in range(H))
    return (f"gsave 72 {y} translate 120 60 scale {W} {H} {bits} [{W} 0 0 -{H} 0 {H}] <{data}> "
            f"false {components} colorimage grestore")


images = [(bits, components) for components in (4, 3) for bits in (1, 2, 4)]
ps = "%!PS\n" + "\n".join(draw(b, c, 700 - 110 * i) for i, (b, c) in enumerate(images)) + "\nshowpage\n"
subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                "-sColorConversionStrategy=LeaveColorUnchanged", "-dAutoFilterColorImages=false",
                "-dColorImageFilter=/FlateEncode", "-dDownsampleColorImages=false", "-dMaxInlineImageSize=0",
                "-o", "gs-few-bits.pdf", "-"],
               input=ps.encode(), check=True)
