#!/usr/bin/env python3
"""Builds the scale corpus: COUNT small real documents in folders of 1,000
(d000/, d001/, ...), every one a ZIP package with one small PNG of its own:
word-processing documents and comic-book archives in turn. In every folder
the first REPEATED names are the same as in every other folder (chapter000.cbz,
...), so that the naming over the whole list has names to tell apart; the
others are unique. Writes list-COUNT.txt (every document, folder by folder)
and list-FIRST.txt (the first FIRST of them).
   make_scale_corpus.py FOLDER [COUNT] [FIRST] [REPEATED]
Documents already there are kept, so a second call costs only the listing."""
import os
import struct
import sys
import zipfile
import zlib

PER_FOLDER = 1000


def png(seed):
    """A valid 4x4 RGB PNG whose pixels depend on seed, so no two are alike."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    pixel = struct.pack(">I", seed)[1:]
    rows = b"".join(b"\x00" + pixel * 4 for _ in range(4))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
                 'package/2006/content-types"><Default Extension="png" ContentType="image/png"/>'
                 '<Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" '
                 'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
                 '</Types>')


def write_document(path, seed):
    """A docx or a cbz (by its suffix) holding one picture."""
    tmp = path + ".tmp"
    with zipfile.ZipFile(tmp, "w") as z:
        if path.endswith(".docx"):
            z.writestr("[Content_Types].xml", CONTENT_TYPES, compress_type=zipfile.ZIP_DEFLATED)
            z.writestr("word/document.xml", "<w:document/>", compress_type=zipfile.ZIP_DEFLATED)
            z.writestr("word/media/image1.png", png(seed))
        else:
            z.writestr("page01.png", png(seed))
    os.replace(tmp, path)


def name(index, repeated):
    """The name of the document at index (0-based) of the whole corpus."""
    n = index % PER_FOLDER
    suffix = ".docx" if index % 2 == 0 else ".cbz"
    if n < repeated:
        return f"chapter{n:03d}{suffix}"
    return f"doc{index:06d}{suffix}"


def main():
    out = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 200_000
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 20_000
    repeated = int(sys.argv[4]) if len(sys.argv) > 4 else 50
    os.makedirs(out, exist_ok=True)
    paths = []
    for index in range(count):
        folder = os.path.join(out, f"d{index // PER_FOLDER:03d}")
        if index % PER_FOLDER == 0:
            os.makedirs(folder, exist_ok=True)
            present = set(os.listdir(folder))
        file = name(index, repeated)
        path = os.path.join(folder, file)
        if file not in present:
            write_document(path, index)
        paths.append(path)
    for size in (count, first):
        with open(os.path.join(out, f"list-{size}.txt.tmp"), "w") as f:
            f.writelines(p + "\n" for p in paths[:size])
        os.replace(os.path.join(out, f"list-{size}.txt.tmp"), os.path.join(out, f"list-{size}.txt"))


if __name__ == "__main__":
    main()
