#!/usr/bin/env python3
"""Builds the benchmark documents:
- large.docx: one word-processing document of LARGE_MB MB of pictures, shaped
  like a real one: 300 stored JPEGs and 76 deflated PNGs;
- batch/: BATCH small documents of four stored JPEGs each;
- batch-deflated/: 120 documents of deflated PNGs, where inflating is the
  work (CPU-bound), so that -j 2 has something to share.
Pictures are random bytes with a JPEG or PNG header, with runs of repeated
bytes so that the deflated ones are worth deflating."""
import os
import random
import sys
import zipfile

def picture(rng, size, kind):
    header = b"\xff\xd8\xff\xe0" if kind == "jpeg" else b"\x89PNG\r\n\x1a\n"
    # Runs of repeated bytes make the deflated entries worth deflating.
    chunks = [header]
    left = size - len(header)
    while left > 0:
        n = min(left, rng.randint(256, 4096))
        if rng.random() < 0.5:
            chunks.append(bytes([rng.randrange(256)]) * n)
        else:
            chunks.append(rng.randbytes(n))
        left -= n
    return b"".join(chunks)

def document(path, rng, stored, deflated, picture_size):
    """stored JPEGs and deflated PNGs, spread through the document."""
    kinds = ["jpeg"] * stored + ["png"] * deflated
    rng.shuffle(kinds)
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("[Content_Types].xml", "<Types/>", compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("word/document.xml", "<w:document/>" * 100, compress_type=zipfile.ZIP_DEFLATED)
        for i, kind in enumerate(kinds):
            method = zipfile.ZIP_STORED if kind == "jpeg" else zipfile.ZIP_DEFLATED
            z.writestr(f"word/media/image{i + 1}.{kind}", picture(rng, picture_size, kind), compress_type=method)
        z.writestr("docProps/thumbnail.jpeg", picture(rng, 2048, "jpeg"))

def main():
    out = sys.argv[1]
    big_mb = int(sys.argv[2]) if len(sys.argv) > 2 else 160
    batch = int(sys.argv[3]) if len(sys.argv) > 3 else 500
    rng = random.Random(20261215)
    os.makedirs(os.path.join(out, "batch"), exist_ok=True)
    os.makedirs(os.path.join(out, "batch-deflated"), exist_ok=True)
    big = os.path.join(out, "large.docx")
    if not os.path.exists(big):
        document(big, rng, 300, 76, big_mb * 1024 * 1024 // 376)
    for n in range(batch):
        path = os.path.join(out, "batch", f"doc{n:04d}.docx")
        if not os.path.exists(path):
            document(path, rng, 4, 0, 30 * 1024)
    for n in range(120 if batch else 0):
        path = os.path.join(out, "batch-deflated", f"doc{n:04d}.docx")
        if not os.path.exists(path):
            document(path, rng, 0, 8, 256 * 1024)

if __name__ == "__main__":
    main()
