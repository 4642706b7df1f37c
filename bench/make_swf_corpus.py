#!/usr/bin/env python3
"""Builds Flash movies that show the memory and the speed of swfextract:

- jpeg2-huge.swf: CWS, one DefineBitsJPEG2 tag holding a JPEG SOI and
  HUGE_MB megabytes of zeros (about 1 MB compressed for 1024 MB);
- defbits-huge.swf: CWS, JPEGTables and one DefineBits tag of HUGE_MB / 4
  megabytes (the tables joined to the image data);
- lossless-huge.swf: CWS, one DefineBitsLossless tag of 8192 x 8192 32-bit
  pixels whose bitmap data is stored uncompressed inside its zlib stream (a
  256 MB tag);
- jpeg2-huge-lzma.swf: ZWS, like jpeg2-huge.swf with HUGE_MB / 4 megabytes;
- many.swf: CWS, OBJECTS small DefineBitsJPEG2 objects with ids 0, 1, ...

Only the Python standard library is used. Existing files are kept.
Usage: make_swf_corpus.py OUT_FOLDER [HUGE_MB] [OBJECTS]

Then, for example:
  /usr/bin/time -v swfextract -j 1 OUT/jpeg2-huge.swf -o /tmp/1.jpg
  /usr/bin/time -v swfextract -J all OUT/many.swf -d /tmp/many
and read "Maximum resident set size" and "Elapsed".
"""
import lzma
import os
import struct
import sys
import zlib

MB = 1 << 20
CHUNK = 4 * MB


def tag_header(code, length):
    if length < 0x3F:
        return struct.pack("<H", (code << 6) | length)
    return struct.pack("<HI", (code << 6) | 0x3F, length)


# A frame rectangle of 0-bit fields (one byte), 12 fps, one frame.
FRAME_HEADER = b"\x00" + struct.pack("<HH", 12 << 8, 1)
END_TAG = tag_header(0, 0)


def write_movie(path, pieces, body_length, signature="C"):
    """pieces: an iterable of byte strings forming the movie body after the
    frame header and before the End tag, body_length bytes in all."""
    length = 8 + len(FRAME_HEADER) + body_length + len(END_TAG)
    if length > 0xFFFFFFFF:
        raise SystemExit("a movie is at most 4 GB")
    temporary = path + ".part"
    with open(temporary, "wb") as f:
        header = signature.encode() + b"WS" + bytes([10]) + struct.pack("<I", length)
        if signature == "C":
            f.write(header)
            encoder = zlib.compressobj(9)
            emit = lambda data: f.write(encoder.compress(data))
            finish = lambda: f.write(encoder.flush())
        else:
            # ZWS keeps the LZMA "alone" properties but not its 8-byte size,
            # behind a 4-byte compressed length that readers do not need.
            encoder = lzma.LZMACompressor(format=lzma.FORMAT_ALONE, preset=1)
            raw = bytearray()
            emit = lambda data: raw.extend(encoder.compress(data))
            finish = lambda: raw.extend(encoder.flush())
        emit(FRAME_HEADER)
        for piece in pieces:
            emit(piece)
        emit(END_TAG)
        finish()
        if signature == "Z":
            f.write(header + struct.pack("<I", len(raw) - 13) + bytes(raw[:5]) + bytes(raw[13:]))
    os.replace(temporary, path)


def zeros(count, chunk=CHUNK):
    block = bytes(chunk)
    while count > 0:
        n = min(count, chunk)
        yield block[:n]
        count -= n


def jpeg2_huge(path, megabytes, signature="C"):
    data_length = 2 + megabytes * MB
    body = 2 + data_length

    def pieces():
        yield tag_header(21, body) + struct.pack("<H", 1) + b"\xff\xd8"
        yield from zeros(megabytes * MB)

    write_movie(path, pieces(), len(tag_header(21, body)) + body, signature)


# Tables-only JPEG stream: SOI, one DQT of 64 ones, EOI.
TABLES = b"\xff\xd8" + b"\xff\xdb\x00\x43\x00" + bytes([1] * 64) + b"\xff\xd9"


def defbits_huge(path, megabytes):
    # The image stream: SOI, a scan header, then zeros as entropy-coded data.
    image_head = b"\xff\xd8\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00"
    body = 2 + len(image_head) + megabytes * MB

    def pieces():
        yield tag_header(8, len(TABLES)) + TABLES
        yield tag_header(6, body) + struct.pack("<H", 1) + image_head
        yield from zeros(megabytes * MB)

    write_movie(path, pieces(), len(tag_header(8, len(TABLES))) + len(TABLES)
                + len(tag_header(6, body)) + body)


def stored_zlib(raw_length, raw_pieces):
    """A zlib stream of stored blocks (no compression): header, blocks, Adler-32."""
    yield b"\x78\x01"
    adler = 1
    left = raw_length
    for piece in raw_pieces:
        for start in range(0, len(piece), 0xFFFF):
            block = piece[start:start + 0xFFFF]
            left -= len(block)
            final = 1 if left == 0 else 0
            yield bytes([final]) + struct.pack("<HH", len(block), len(block) ^ 0xFFFF) + block
            adler = zlib.adler32(block, adler)
    yield struct.pack(">I", adler)


def stored_zlib_length(raw_length):
    blocks = (raw_length + 0xFFFE) // 0xFFFF
    return 2 + raw_length + 5 * blocks + 4


def lossless_huge(path, side=8192):
    raw_length = side * side * 4
    body = 2 + 1 + 2 + 2 + stored_zlib_length(raw_length)

    def pieces():
        yield tag_header(20, body) + struct.pack("<HBHH", 1, 5, side, side)
        # 0xFFFF-byte blocks cut through rows; the reader must not care. Pieces
        # of whole blocks keep the count stored_zlib_length expects.
        yield from stored_zlib(raw_length, zeros(raw_length, 0xFFFF * 64))

    write_movie(path, pieces(), len(tag_header(20, body)) + body)


def many(path, objects):
    tags = []
    for object_id in range(objects):
        data = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00" \
            + struct.pack("<I", object_id) * 8 + b"\xff\xd9"
        tags.append(tag_header(21, 2 + len(data)) + struct.pack("<H", object_id & 0xFFFF) + data)
    blob = b"".join(tags)
    write_movie(path, [blob], len(blob))


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    out = sys.argv[1]
    huge_mb = int(sys.argv[2]) if len(sys.argv) > 2 else 1024
    objects = int(sys.argv[3]) if len(sys.argv) > 3 else 65536
    os.makedirs(out, exist_ok=True)
    jobs = [
        ("jpeg2-huge.swf", lambda p: jpeg2_huge(p, huge_mb)),
        ("defbits-huge.swf", lambda p: defbits_huge(p, max(1, huge_mb // 4))),
        ("lossless-huge.swf", lossless_huge),
        ("jpeg2-huge-lzma.swf", lambda p: jpeg2_huge(p, max(1, huge_mb // 4), "Z")),
        ("many.swf", lambda p: many(p, objects)),
    ]
    for name, make in jobs:
        path = os.path.join(out, name)
        if not os.path.exists(path):
            make(path)
        print(f"{os.path.getsize(path):>12} {path}")


if __name__ == "__main__":
    main()
