#!/usr/bin/env python3
"""make-documents.py FOLDER COUNT LIST

Writes COUNT small real documents under FOLDER and their paths, one a line, in
LIST. Comic-book archives and word-processing documents alternate; each holds
one or two real PNG pictures of random pixels. Only a few names are used, each
in many folders, so that the names a run gives the pictures depend on the whole
list and not on one shard of it. Every 97th document is cut short (damaged),
and some names hold a space, as real archives do. The same arguments give the
same bytes."""
import os
import random
import struct
import sys
import zipfile
import zlib

NAMES = ["chapter 01", "chapter 02", "cover", "report", "notes", "scan", "appendix", "letters"]
PER_FOLDER = len(NAMES)


def png(rng):
    width, height = rng.randint(4, 24), rng.randint(4, 24)
    rows = b"".join(b"\x00" + rng.randbytes(width * 3) for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


def comic(path, rng):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        for page in range(rng.randint(1, 2)):
            z.writestr(f"page{page + 1:02d}.png", png(rng))


def word(path, rng):
    pictures = rng.randint(1, 2)
    rels = "".join(
        f'<Relationship Id="rId{i + 1}" '
        'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" '
        f'Target="media/image{i + 1}.png"/>' for i in range(pictures))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?>'
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="png" ContentType="image/png"/>'
                   '<Override PartName="/word/document.xml" ContentType="application/'
                   'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
        z.writestr("word/document.xml",
                   '<?xml version="1.0" encoding="UTF-8"?>'
                   '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
                   '<w:body><w:p/></w:body></w:document>')
        z.writestr("word/_rels/document.xml.rels",
                   '<?xml version="1.0" encoding="UTF-8"?>'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'{rels}</Relationships>')
        for i in range(pictures):
            z.writestr(f"word/media/image{i + 1}.png", png(rng), compress_type=zipfile.ZIP_STORED)


def main():
    folder, count, list_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    rng = random.Random(20270101)
    paths = []
    for n in range(count):
        sub = os.path.join(folder, f"box {n // PER_FOLDER:03d}")
        os.makedirs(sub, exist_ok=True)
        name = NAMES[n % len(NAMES)]
        # The kinds alternate in a folder and swap from one folder to the next,
        # so that every shard of a few gets both.
        is_comic = (n + n // PER_FOLDER) % 2 == 0
        path = os.path.join(sub, name + (".cbz" if is_comic else ".docx"))
        (comic if is_comic else word)(path, rng)
        if n % 97 == 96:
            with open(path, "r+b") as f:
                f.truncate(os.path.getsize(path) // 2)
        paths.append(path)
    with open(list_path, "w", encoding="utf-8") as f:
        f.writelines(p + "\n" for p in paths)


if __name__ == "__main__":
    main()
