#!/usr/bin/env python3
"""Hostile archives for bench/run-hostile.sh (python3 standard library only).

    make_hostile_corpus.py OUT_DIR [NAMES] [BOMB_MB]

same-names.cbz       NAMES entries all called page.png, in NAMES folders
different-names.cbz  NAMES entries of different names
alias-bomb.docx      one deflated entry of BOMB_MB MB listed 20 times in the
                     central directory (each copy would inflate to the whole)
single-bomb.docx     one entry of BOMB_MB MB of zeros, deflated to a few hundred KB
"""
import os
import struct
import sys
import zipfile


def many_names(path, count, same):
    if os.path.exists(path):
        return
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        for i in range(count):
            name = f"p{i:05d}/page.png" if same else f"pages/page{i:05d}.png"
            z.writestr(name, b"\x89PNG\r\n\x1a\n" + i.to_bytes(4, "little"))


def single_bomb(path, megabytes):
    if os.path.exists(path):
        return
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        with z.open("word/media/image1.png", "w", force_zip64=True) as entry:
            block = bytes(1 << 20)
            for _ in range(megabytes):
                entry.write(block)


def alias_bomb(path, source, copies=20):
    if os.path.exists(path):
        return
    data = open(source, "rb").read()
    end = data.rfind(b"PK\x05\x06")
    central = struct.unpack("<I", data[end + 16:end + 20])[0]
    record = data[central:end]
    name_length = struct.unpack("<H", record[28:30])[0]
    directory = b""
    for i in range(copies):
        name = f"word/media/copy{i}.png".encode()
        directory += record[:28] + struct.pack("<H", len(name)) + record[30:46] + name + record[46 + name_length:]
    tail = bytearray(data[end:])
    struct.pack_into("<HHII", tail, 8, copies, copies, len(directory), central)
    with open(path, "wb") as out:
        out.write(data[:central] + directory + bytes(tail))


def main():
    out = sys.argv[1]
    names = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    bomb_mb = int(sys.argv[3]) if len(sys.argv) > 3 else 2048
    os.makedirs(out, exist_ok=True)
    many_names(os.path.join(out, "same-names.cbz"), names, True)
    many_names(os.path.join(out, "different-names.cbz"), names, False)
    single_bomb(os.path.join(out, "single-bomb.docx"), bomb_mb)
    # The alias bomb reuses a small deflated entry: 20 x 100 MB from a file of a few hundred KB.
    small = os.path.join(out, "alias-source.zip")
    single_bomb(small, 100)
    alias_bomb(os.path.join(out, "alias-bomb.docx"), small)
    for name in sorted(os.listdir(out)):
        print(f"{os.path.getsize(os.path.join(out, name)):>12} {name}")


if __name__ == "__main__":
    main()
