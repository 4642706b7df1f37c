#!/usr/bin/python3
"""Writes gs-images.pdf with Ghostscript from a PostScript program of three
64x40 raster images, 8 bits: CMYK, grey and RGB. Flate, no downsampling, the
colours left as they are; Ghostscript puts the grey one inline.

Run from this folder: python3 make-gs-images.py
"""
import subprocess

W, H = 64, 40


def hexdata(n):
    return "\n".join("".join("%02X" % ((x * 7 + y * 13 + c * 50 + (x * y) % 31) % 256)
                             for x in range(W) for c in range(n)) for y in range(H))


def draw(name, n, y):
    colour = f"{name} false {n} colorimage" if n > 1 else f"{name} image"
    return f"gsave 72 {y} translate 160 100 scale {W} {H} 8 [{W} 0 0 -{H} 0 {H}] {colour} grestore"


ps = (f"%!PS\n/cmyk <{hexdata(4)}> def\n/grey <{hexdata(1)}> def\n/rgb <{hexdata(3)}> def\n"
      f"{draw('cmyk', 4, 600)}\n{draw('grey', 1, 400)}\n{draw('rgb', 3, 200)}\nshowpage\n")
subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                "-sColorConversionStrategy=LeaveColorUnchanged", "-dAutoFilterColorImages=false",
                "-dAutoFilterGrayImages=false", "-dColorImageFilter=/FlateEncode", "-dGrayImageFilter=/FlateEncode",
                "-dDownsampleColorImages=false", "-dDownsampleGrayImages=false", "-o", "gs-images.pdf", "-"],
               input=ps.encode(), check=True)
