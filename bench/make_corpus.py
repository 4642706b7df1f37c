#!/usr/bin/env python3
"""Builds the benchmark documents:
- large.docx: one word-processing document of LARGE_MB MB of pictures, shaped
  like a real one: 300 stored JPEGs and 76 deflated PNGs;
- batch/: BATCH small documents of four stored JPEGs each;
- batch-deflated/: 120 documents of deflated PNGs, where inflating is the
  work (CPU-bound), so that -j 2 has something to share;
- comics/: one comic book of COMIC_PAGES pages as comic.cbt (plain tar),
  comic.cbr (RAR 4, stored: the only RAR that can be written without the
  non-free packer) and comic.cb7 (7z's own defaults, when 7z is installed).
  Its pages are JPEG-like and incompressible, as scanned pages are, so
  reading a book is copying it.
Pictures are random bytes with a JPEG or PNG header, with runs of repeated
bytes so that the deflated ones are worth deflating."""
import io
import os
import random
import shutil
import struct
import subprocess
import sys
import tarfile
import zipfile
import zlib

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

def rar4_stored(path, pages):
    """A RAR 4 archive of stored entries (method 0x30), Unix host."""
    def block(kind, flags, body):
        head = struct.pack("<BHH", kind, flags, 7 + len(body)) + body
        return struct.pack("<H", zlib.crc32(head) & 0xFFFF) + head
    with open(path, "wb") as f:
        f.write(b"Rar!\x1a\x07\x00" + block(0x73, 0, b"\x00" * 6))
        for name, data in pages:
            raw = name.encode()
            body = struct.pack("<IIBIIBBHI", len(data), len(data), 3, zlib.crc32(data), 0x4A210000, 20, 0x30,
                               len(raw), 0o100644)
            f.write(block(0x74, 0x8000, body + raw) + data)
        f.write(block(0x7B, 0x4000, b""))

def comics(folder, rng, pages, page_size):
    """The same book as .cbt, .cbr and .cb7; its pages also as files in pages/."""
    os.makedirs(folder, exist_ok=True)
    cbt, cbr, cb7 = (os.path.join(folder, "comic." + s) for s in ("cbt", "cbr", "cb7"))
    if all(os.path.exists(p) for p in (cbt, cbr)) and (os.path.exists(cb7) or not shutil.which("7z")):
        return
    book = [(f"page{i + 1:03d}.jpg", b"\xff\xd8\xff\xe0" + rng.randbytes(page_size - 4)) for i in range(pages)]
    with tarfile.open(cbt, "w", format=tarfile.USTAR_FORMAT) as t:
        for name, data in book:
            info = tarfile.TarInfo(name)
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))
    rar4_stored(cbr, book)
    if shutil.which("7z"):
        pages_dir = os.path.join(folder, "pages")
        os.makedirs(pages_dir, exist_ok=True)
        for name, data in book:
            with open(os.path.join(pages_dir, name), "wb") as f:
                f.write(data)
        if os.path.exists(cb7):
            os.remove(cb7)
        subprocess.run(["7z", "a", "-bd", "-t7z", cb7, "."], cwd=pages_dir, check=True, stdout=subprocess.DEVNULL)
        shutil.rmtree(pages_dir)

def main():
    out = sys.argv[1]
    big_mb = int(sys.argv[2]) if len(sys.argv) > 2 else 160
    batch = int(sys.argv[3]) if len(sys.argv) > 3 else 500
    comic_pages = int(sys.argv[4]) if len(sys.argv) > 4 else 120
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
    if comic_pages:
        comics(os.path.join(out, "comics"), random.Random(20270101), comic_pages, 512 * 1024)

if __name__ == "__main__":
    main()
