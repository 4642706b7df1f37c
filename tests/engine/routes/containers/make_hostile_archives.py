#!/usr/bin/env python3
"""Writes small hostile RAR, 7z and tar comic books into a folder.

    make_hostile_archives.py FOLDER [BIG_MIB]

7z and RAR are built byte by byte here (no packer is needed): the 7z files
carry a plain header, their streams LZMA (from the lzma module) or Deflate
(built from one flushed block repeated, so gigabytes of zeros cost megabytes
and no time to make). BIG_MIB is the size of the entry that a stop meets
while it is passed over (default 4096).
"""
import io
import lzma
import os
import struct
import sys
import tarfile
import zlib

# A tiny but real PNG: the page every book should give.
PAGE = bytes.fromhex(
    "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
    "1f15c4890000000d4944415478da63f8cfc0f01f0005000201a5f6d94b0000000049454e44ae426082")


def num(n):
    """A number as the 7z header writes it: leading one bits count the bytes that follow."""
    for i in range(9):
        if i == 8 or n < (1 << (7 * (i + 1))):
            first = (0xFF << (8 - i)) & 0xFF
            if i < 8:
                first |= n >> (8 * i)
            return bytes([first]) + (n & ((1 << (8 * i)) - 1)).to_bytes(i, "little")
    raise ValueError(n)


def damage_start(path):
    """Lets the start header say a header size past the end, its CRC no longer
    matching: libarchive reads on from the header's offset all the same."""
    with open(path, "r+b") as f:
        f.seek(21)
        f.write(b"\xa6")


def lzma_props(dict_size):
    return bytes([(2 * 5 + 0) * 9 + 3]) + struct.pack("<I", dict_size)


def seven_zip(path, folders, packed_header=False):
    """folders: list of (coder_id, props, packed, [(name, data_size, crc)]), one folder each, in order.
    A packed header is itself LZMA-packed behind a small plain one, as 7-Zip writes it."""
    packed = b"".join(f[2] for f in folders)
    h = bytearray(b"\x01\x04")
    h += b"\x06" + num(0) + num(len(folders)) + b"\x09"
    for f in folders:
        h += num(len(f[2]))
    h += b"\x00"
    h += b"\x07\x0b" + num(len(folders)) + b"\x00"
    for coder, props, _, _ in folders:
        h += num(1) + bytes([len(coder) | (0x20 if props else 0)]) + coder
        if props:
            h += num(len(props)) + props
    h += b"\x0c"
    for f in folders:
        h += num(sum(s for _, s, _ in f[3]))
    h += b"\x00"
    h += b"\x08\x0d"
    for f in folders:
        h += num(len(f[3]))
    h += b"\x09"
    for f in folders:
        for _, s, _ in f[3][:-1]:
            h += num(s)
    h += b"\x0a\x01"
    for f in folders:
        for _, _, crc in f[3]:
            h += struct.pack("<I", crc)
    h += b"\x00\x00"
    names = [n for f in folders for n, _, _ in f[3]]
    blob = b"\x00" + b"".join(n.encode("utf-16-le") + b"\x00\x00" for n in names)
    h += b"\x05" + num(len(names)) + b"\x11" + num(len(blob)) + blob + b"\x00\x00"
    if packed_header:
        inner = lzma.compress(bytes(h), format=lzma.FORMAT_RAW,
                              filters=[{"id": lzma.FILTER_LZMA1, "dict_size": 1 << 16, "preset": 0}])
        h = (b"\x17\x06" + num(len(packed)) + num(1) + b"\x09" + num(len(inner)) + b"\x00"
             + b"\x07\x0b" + num(1) + b"\x00" + num(1) + b"\x23\x03\x01\x01" + num(5) + lzma_props(1 << 16)
             + b"\x0c" + num(len(h)) + b"\x00\x00")
        packed += inner
    start = struct.pack("<QQI", len(packed), len(h), zlib.crc32(h))
    with open(path, "wb") as out:
        out.write(b"7z\xbc\xaf\x27\x1c\x00\x04" + struct.pack("<I", zlib.crc32(start)) + start + packed + h)


def lzma_folder(entries, dict_size=1 << 20, claimed=None):
    data = b"".join(d for _, d in entries)
    packed = lzma.compress(data, format=lzma.FORMAT_RAW,
                           filters=[{"id": lzma.FILTER_LZMA1, "dict_size": dict_size, "preset": 0}])
    return (b"\x03\x01\x01", lzma_props(claimed or dict_size), packed,
            [(n, len(d), zlib.crc32(d)) for n, d in entries])


def lzma2_folder(entries, prop, claimed_prop=None):
    """LZMA2 with the dictionary size that prop encodes (16: 1 MiB)."""
    data = b"".join(d for _, d in entries)
    size = (2 | (prop & 1)) << (prop // 2 + 11)
    packed = lzma.compress(data, format=lzma.FORMAT_RAW, filters=[{"id": lzma.FILTER_LZMA2, "dict_size": size}])
    return (b"\x21", bytes([prop if claimed_prop is None else claimed_prop]), packed,
            [(n, len(d), zlib.crc32(d)) for n, d in entries])


def zero_crc(size):
    crc, block = 0, bytes(1 << 20)
    for _ in range(size >> 20):
        crc = zlib.crc32(block, crc)
    return zlib.crc32(bytes(size & ((1 << 20) - 1)), crc)


def deflate_folder(big, entries_after):
    """A Deflate folder of big zeros (a whole number of MiB) and then the
    entries: after a full flush a block no longer looks back, so one block
    stands for each MiB and the stream costs no time to make."""
    assert big % (1 << 20) == 0 and big >= 2 << 20
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    mib = bytes(1 << 20)
    first = c.compress(mib) + c.flush(zlib.Z_FULL_FLUSH)
    block = c.compress(mib) + c.flush(zlib.Z_FULL_FLUSH)
    tail = b"".join(c.compress(d) for _, d in entries_after) + c.flush()
    crc, size = zero_crc(big), [(n, len(d), zlib.crc32(d)) for n, d in entries_after]
    return (b"\x04\x01\x08", b"", first + block * ((big >> 20) - 1) + tail, [("scan.raw", big, crc)] + size)


def tar_member(name, size):
    info = tarfile.TarInfo(name)
    info.size = size
    info.mtime = 0
    return info.tobuf(format=tarfile.USTAR_FORMAT)


def tar_pad(size):
    return bytes(-size % 512)


def compressed_tar_bomb(path, big, kind):
    """A tar book compressed by zstd or xz: a huge entry of zeros that is no
    picture ("scan.raw"), then the page. Built from pieces, so gigabytes
    cost kilobytes and no time to make: zstd as one frame whose zeros are
    RLE blocks, xz as concatenated streams, one of them a MiB of zeros
    repeated."""
    head = tar_member("scan.raw", big)
    rest = tar_member("001.png", len(PAGE)) + PAGE + tar_pad(len(PAGE)) + bytes(1024)
    assert big % (1 << 20) == 0
    if kind == "zstd":
        def block(kind_bits, size, content, last=False):
            return (int(last) | kind_bits << 1 | size << 3).to_bytes(3, "little") + content
        out = bytearray(struct.pack("<I", 0xFD2FB528) + b"\x00\x38")  # no content size, a 128 KiB window
        out += block(0, len(head), head)
        out += block(1, 128 << 10, b"\x00") * (big // (128 << 10))
        for i in range(0, len(rest), 128 << 10):
            piece = rest[i:i + (128 << 10)]
            out += block(0, len(piece), piece, last=i + (128 << 10) >= len(rest))
    else:
        xz = lambda data: lzma.compress(data, format=lzma.FORMAT_XZ, preset=0)
        out = xz(head) + xz(bytes(1 << 20)) * (big >> 20) + xz(rest)
    with open(path, "wb") as f:
        f.write(out)


def rar4(path, entries):
    """entries: (name, data, claimed_size, crc) stored (method 0x30), Unix host."""
    def block(kind, flags, body):
        head = struct.pack("<BHH", kind, flags, 7 + len(body)) + body
        return struct.pack("<H", zlib.crc32(head) & 0xFFFF) + head
    out = bytearray(b"Rar!\x1a\x07\x00")
    out += block(0x73, 0, b"\x00" * 6)
    for name, data, claimed, crc in entries:
        raw = name.encode()
        flags = 0x8000 | (0x100 if claimed >> 32 else 0)
        body = struct.pack("<IIBIIBBHI", len(data), claimed & 0xFFFFFFFF, 3, crc, 0x4A210000, 20, 0x30,
                           len(raw), 0o100644)
        if flags & 0x100:
            body += struct.pack("<II", 0, claimed >> 32)
        out += block(0x74, flags, body + raw) + data
    out += block(0x7B, 0x4000, b"")
    with open(path, "wb") as f:
        f.write(out)


def vint(n):
    out = bytearray()
    while True:
        low, n = n & 0x7F, n >> 7
        out.append(low | (0x80 if n else 0))
        if not n:
            return bytes(out)


def rar5(path, entries):
    """entries: (name, data, claimed_size, crc) stored, Unix host, CRC32 in the header."""
    def header(body):
        size = vint(len(body))
        return struct.pack("<I", zlib.crc32(size + body)) + size + body
    out = bytearray(b"Rar!\x1a\x07\x01\x00")
    out += header(vint(1) + vint(0) + vint(0))
    for name, data, claimed, crc in entries:
        raw = name.encode()
        out += header(vint(2) + vint(0x02) + vint(len(data)) + vint(0x04) + vint(claimed) + vint(0o100644)
                      + struct.pack("<I", crc) + vint(0) + vint(1) + vint(len(raw)) + raw) + data
    out += header(vint(5) + vint(0) + vint(0))
    with open(path, "wb") as f:
        f.write(out)


def tar_broken_checksum(path):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w", format=tarfile.USTAR_FORMAT) as t:
        for name, data in (("001.png", PAGE), ("002.png", PAGE), ("003.png", PAGE)):
            info = tarfile.TarInfo(name)
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))
    raw = bytearray(buf.getvalue())
    second = 512 + ((len(PAGE) + 511) // 512) * 512
    raw[second + 148:second + 156] = b"0000000\x00"  # a checksum no header has
    with open(path, "wb") as f:
        f.write(raw)


def main():
    folder = sys.argv[1]
    big = int(sys.argv[2]) << 20 if len(sys.argv) > 2 else 4 << 30
    os.makedirs(folder, exist_ok=True)
    at = lambda name: os.path.join(folder, name)
    with open(at("page.png"), "wb") as f:
        f.write(PAGE)
    page = ("001.png", PAGE)
    # The same small book, once sound and once claiming a dictionary of 4 GiB.
    seven_zip(at("sound.cb7"), [lzma_folder([page])])
    seven_zip(at("dictionary-4g.cb7"), [lzma_folder([page], claimed=0xFFFFFFFF)])
    seven_zip(at("dictionary-4g-packed-header.cb7"), [lzma_folder([page], claimed=0xFFFFFFFF)], packed_header=True)
    seven_zip(at("dictionary-4g-bad-start.cb7"), [lzma_folder([page], claimed=0xFFFFFFFF)])
    damage_start(at("dictionary-4g-bad-start.cb7"))
    seven_zip(at("sound-packed-header.cb7"), [lzma_folder([page])], packed_header=True)
    seven_zip(at("lzma2-sound.cb7"), [lzma2_folder([page], 16)])
    seven_zip(at("lzma2-4g.cb7"), [lzma2_folder([page], 16, claimed_prop=40)])
    seven_zip(at("lzma2-1g.cb7"), [lzma2_folder([page], 16, claimed_prop=36)])
    # Solid: 64 MiB of notes, then the page, in one LZMA stream.
    seven_zip(at("solid-64m.cb7"), [lzma_folder([("notes.bin", bytes(64 << 20)), page])])
    # Solid: a huge non-picture entry, then the page.
    seven_zip(at("big-entry.cb7"), [deflate_folder(big, [page])])
    # Not solid: the huge entry ends its block, the page has one of its own.
    seven_zip(at("big-entry-own-block.cb7"), [deflate_folder(big, []), lzma_folder([page])])
    tar_broken_checksum(at("broken-header.cbt"))
    # Compressed tar: the huge entry is decompressed to be passed over.
    compressed_tar_bomb(at("big-entry-zstd.cbt"), big, "zstd")
    compressed_tar_bomb(at("big-entry-xz.cbt"), big, "xz")
    good = zlib.crc32(PAGE)
    rar4(at("stored-sound.cbr"), [("001.png", PAGE, len(PAGE), good)])
    rar4(at("stored-bad-crc.cbr"), [("001.png", PAGE, len(PAGE), good ^ 0x5A5A5A5A), ("002.png", PAGE, len(PAGE), good)])
    rar4(at("stored-4g-claim.cbr"), [("001.png", PAGE, 4 << 30, good), ("002.png", PAGE, len(PAGE), good)])
    rar5(at("stored-sound-rar5.cbr"), [("001.png", PAGE, len(PAGE), good)])
    rar5(at("stored-bad-crc-rar5.cbr"), [("001.png", PAGE, len(PAGE), good ^ 0x5A5A5A5A), ("002.png", PAGE, len(PAGE), good)])
    rar5(at("stored-4g-claim-rar5.cbr"), [("001.png", PAGE, 4 << 30, good), ("002.png", PAGE, len(PAGE), good)])


if __name__ == "__main__":
    main()
