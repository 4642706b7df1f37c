#!/usr/bin/env python3
"""Builds the benchmark documents: one large word-processing document with
about 200 MB of picture entries (half stored, half deflated) and a batch of
small documents. Pictures are random bytes with a JPEG or PNG header, so the
stored half does not compress and the deflated half compresses a little."""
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

def document(path, rng, pictures, picture_size):
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("[Content_Types].xml", "<Types/>", compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("word/document.xml", "<w:document/>" * 100, compress_type=zipfile.ZIP_DEFLATED)
        for i in range(pictures):
            kind = "jpeg" if i % 2 else "png"
            method = zipfile.ZIP_STORED if i % 2 else zipfile.ZIP_DEFLATED
            z.writestr(f"word/media/image{i + 1}.{kind}", picture(rng, picture_size, kind), compress_type=method)
        z.writestr("docProps/thumbnail.jpeg", picture(rng, 2048, "jpeg"))

def main():
    out = sys.argv[1]
    big_mb = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    batch = int(sys.argv[3]) if len(sys.argv) > 3 else 500
    rng = random.Random(20261215)
    os.makedirs(os.path.join(out, "batch"), exist_ok=True)
    big = os.path.join(out, "large.docx")
    if not os.path.exists(big):
        # 40 pictures of 5 MB: large entries show whether memory stays flat.
        document(big, rng, 40, big_mb * 1024 * 1024 // 40)
    for n in range(batch):
        path = os.path.join(out, "batch", f"doc{n:04d}.docx")
        if not os.path.exists(path):
            document(path, rng, 4, 30 * 1024)

if __name__ == "__main__":
    main()
