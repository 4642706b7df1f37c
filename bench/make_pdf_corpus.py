#!/usr/bin/python3
"""Builds a large PDF of many large JPEGs with img2pdf (which stores each JPEG
unchanged), for bench/run-pdf.sh.

    make_pdf_corpus.py FOLDER SIZE_MB

Writes FOLDER/large.pdf of about SIZE_MB megabytes: one JPEG of noise per
page (noise keeps JPEGs large), 12 distinct pictures repeated as needed.
Kept between runs when the size matches. Needs img2pdf and python3-pil (its
dependency), hence the system Python.
"""
import os
import subprocess
import sys

folder, size_mb = sys.argv[1], int(sys.argv[2])
os.makedirs(folder, exist_ok=True)
target = os.path.join(folder, "large.pdf")
stamp = os.path.join(folder, "large.pdf.size")
if os.path.exists(target) and os.path.exists(stamp) and open(stamp).read() == str(size_mb):
    sys.exit(0)

from PIL import Image  # noqa: E402

pictures = []
for i in range(12):
    path = os.path.join(folder, f"noise{i:02d}.jpg")
    if not os.path.exists(path):
        Image.frombytes("RGB", (2000, 1500), os.urandom(2000 * 1500 * 3)).save(path, quality=95)
    pictures.append(path)
each = sum(os.path.getsize(p) for p in pictures) / len(pictures)
count = max(1, int(size_mb * 1024 * 1024 / each))
pages = [pictures[i % len(pictures)] for i in range(count)]
subprocess.run(["img2pdf", "-o", target, *pages], check=True)
open(stamp, "w").write(str(size_mb))
