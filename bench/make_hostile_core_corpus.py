#!/usr/bin/env python3
"""Hostile documents against a document's budgets, for bench/run-hostile-core.sh
(python3 standard library only), each beside a sound one of about its size.

    make_hostile_core_corpus.py OUT_DIR [EMPTIES] [NOTES] [COPIES]

empty-entries.cbz   EMPTIES empty picture entries (files budget, block per empty file)
damaged-entries.cbz NOTES picture entries whose CRC is wrong: one distinct note each
embedded-tree.docx  a Word document holding COPIES copies of a document per
                    level, four levels deep (COPIES**4 embedded documents)
sound-<name>        a comic of a few real-sized pictures, as large as <name>
"""
import os
import random
import struct
import sys
import zipfile
import zlib

PNG = b"\x89PNG\r\n\x1a\n"


def empty_entries(path, count):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        for i in range(count):
            z.writestr(f"p{i:07d}.png", b"")


def damaged_entries(path, count):
    # Stored entries of one byte each, their CRC then broken in the local
    # header and in the central directory alike.
    body = b"x"
    good = struct.pack("<I", zlib.crc32(body))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        for i in range(count):
            z.writestr(f"p{i:07d}.png", body)
    data = open(path, "rb").read().replace(good, b"\0\0\0\0")
    open(path, "wb").write(data)


def word(entries):
    import io
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name, content in entries:
            z.writestr(name, content)
    return buffer.getvalue()


def embedded_tree(path, copies, levels=4):
    inner = word([("word/media/image.png", PNG + b"leaf")])
    for level in range(levels):
        entries = [("word/media/image.png", PNG + bytes([level]))]
        entries += [(f"word/embeddings/e{i}.docx", inner) for i in range(copies)]
        inner = word(entries)
    open(path, "wb").write(inner)


def sound_like(path, size):
    # A few pictures of random bytes, stored: as large as the hostile one.
    rng = random.Random(7)
    count = 8
    each = max(size // count, 64)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        for i in range(count):
            z.writestr(f"page{i}.png", PNG + rng.randbytes(each))


def main():
    out = sys.argv[1]
    empties = int(sys.argv[2]) if len(sys.argv) > 2 else 300000
    notes = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
    copies = int(sys.argv[4]) if len(sys.argv) > 4 else 20
    os.makedirs(out, exist_ok=True)
    for name, make in (("empty-entries.cbz", lambda p: empty_entries(p, empties)),
                       ("damaged-entries.cbz", lambda p: damaged_entries(p, notes)),
                       ("embedded-tree.docx", lambda p: embedded_tree(p, copies))):
        path = os.path.join(out, name)
        if not os.path.exists(path):
            make(path)
        sound = os.path.join(out, "sound-" + os.path.splitext(name)[0] + ".cbz")
        if not os.path.exists(sound):
            sound_like(sound, os.path.getsize(path))


if __name__ == "__main__":
    main()
