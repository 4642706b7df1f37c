#!/usr/bin/env python3
"""Writes two small RAR comic books, one in the RAR 1.5-4 layout and one in
the RAR 5 layout, both with stored (uncompressed) entries, from the
published descriptions of the two formats. No RAR writer is free software, so
the fixtures are built here, block by block.

Usage: make-rar.py PICTURES_FOLDER OUTPUT_FOLDER
Writes pages-rar4.cbr and pages-rar5.cbr with the same entries as the 7z and
tar books: pages/, pages/001.jpg, pages/extra/, pages/extra/002.png,
Thumbnails/, Thumbnails/thumb.png, info.txt.
"""
import os
import struct
import sys
import zlib

MTIME = 1767225600  # 2026-01-01 00:00:00 UTC


def entries(pictures):
    def read(name):
        with open(os.path.join(pictures, name), "rb") as f:
            return f.read()
    return [
        ("pages", None),
        ("pages/001.jpg", read("001.jpg")),
        ("pages/extra", None),
        ("pages/extra/002.png", read("002.png")),
        ("Thumbnails", None),
        ("Thumbnails/thumb.png", read("002.png")),
        ("info.txt", b"Two pages.\n"),
    ]


# RAR 1.5 to 4: fixed-size little-endian fields; each block starts with the
# low 16 bits of the CRC32 of the rest of its header.
def rar4_block(kind, flags, body):
    size = 7 + len(body)
    rest = struct.pack("<BHH", kind, flags, size) + body
    return struct.pack("<H", zlib.crc32(rest) & 0xFFFF) + rest


def dos_time(seconds):
    import time
    t = time.gmtime(seconds)
    return ((t.tm_year - 1980) << 25 | t.tm_mon << 21 | t.tm_mday << 16 |
            t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec // 2)


def rar4(items):
    out = b"Rar!\x1a\x07\x00"
    out += rar4_block(0x73, 0, struct.pack("<HI", 0, 0))  # archive header
    for name, data in items:
        stored = name.replace("/", "\\").encode()  # written on Windows: backslashes
        folder = data is None
        data = data or b""
        flags = 0x8000 | (0x00E0 if folder else 0)  # data follows; a folder has all window bits
        attributes = 0x10 if folder else 0x20
        body = struct.pack("<IIBIIBBHI", len(data), len(data), 2, zlib.crc32(data), dos_time(MTIME),
                           20, 0x30, len(stored), attributes) + stored
        out += rar4_block(0x74, flags, body) + data
    out += rar4_block(0x7B, 0x4000, b"")  # end of archive
    return out


# RAR 5: variable-length integers, 7 bits a byte, low bits first; each block
# starts with the CRC32 of the rest of its header.
def vint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def rar5_block(kind, flags, fields, data_size=None):
    body = vint(kind) + vint(flags)
    if data_size is not None:
        body += vint(data_size)
    body += fields
    header = vint(len(body)) + body
    return struct.pack("<I", zlib.crc32(header)) + header


def rar5(items):
    out = b"Rar!\x1a\x07\x01\x00"
    out += rar5_block(1, 0, vint(0))  # main header, no archive flags
    for name, data in items:
        stored = name.encode()
        if data is None:
            fields = (vint(0x0001 | 0x0002) + vint(0) + vint(0o40755) + struct.pack("<I", MTIME) +
                      vint(0) + vint(1) + vint(len(stored)) + stored)
            # RAR writes a data size of 0 for a folder, and readers expect one.
            out += rar5_block(2, 0x0002, fields, data_size=0)
            continue
        # File flags: time and CRC32 present. Compression: version 0, stored.
        fields = (vint(0x0002 | 0x0004) + vint(len(data)) + vint(0o100644) + struct.pack("<I", MTIME) +
                  struct.pack("<I", zlib.crc32(data)) + vint(0) + vint(1) + vint(len(stored)) + stored)
        out += rar5_block(2, 0x0002, fields, data_size=len(data)) + data
    out += rar5_block(5, 0, vint(0))  # end of archive
    return out


def main():
    pictures, output = sys.argv[1], sys.argv[2]
    items = entries(pictures)
    with open(os.path.join(output, "pages-rar4.cbr"), "wb") as f:
        f.write(rar4(items))
    with open(os.path.join(output, "pages-rar5.cbr"), "wb") as f:
        f.write(rar5(items))


if __name__ == "__main__":
    main()
