#!/usr/bin/python3
"""Writes jbig2-kinds.pdf: JBIG2 pictures of the kinds a PDF holds, one a
page, and expected/jbig2-globals.pbm, the pixels of the first.

Page 1: a 56x8 text region whose four 8x8 symbols sit in a symbol dictionary
of the global segments (/JBIG2Globals, a Flate stream); both coded here by
hand with the standard Huffman tables, the symbols stored uncompressed. No
JBIG2 encoder is packaged for Debian 12; jbig2dec (the command) decodes this
stream to the same pixels as expected/jbig2-globals.pbm, and fails on the
page without its globals.
Pages 2 to 4 hold the JBIG2 stream of JBIG2Image.pdf (Apache-2.0, see
README.md): with /Decode [1 0]; wrapped in Flate as an image mask; declared
100x100 where its page is 431x359.

Run from this folder: /usr/bin/python3 make-jbig2-pdf.py
"""
import os
import re
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdffile import pdf_file, stream_object  # noqa: E402


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, count):
        self.bits += [(value >> i) & 1 for i in range(count - 1, -1, -1)]

    def code(self, text):
        self.bits += [int(c) for c in text]

    def raw(self, data):
        # Uncompressed data begins on a byte.
        while len(self.bits) % 8:
            self.bits.append(0)
        for byte in data:
            self.put(byte, 8)

    def bytes(self):
        while len(self.bits) % 8:
            self.bits.append(0)
        return bytes(int("".join(map(str, self.bits[i:i + 8])), 2) for i in range(0, len(self.bits), 8))


def segment(number, kind, refers, page, data):
    header = number.to_bytes(4, "big") + bytes([kind, len(refers) << 5]) + bytes(refers)
    return header + bytes([page]) + len(data).to_bytes(4, "big") + data


glyphs = [
    ["11111111", "10000001", "10000001", "10000001", "10000001", "10000001", "10000001", "11111111"],
    ["00011000", "00111000", "00011000", "00011000", "00011000", "00011000", "00011000", "01111110"],
    ["10000001", "01000010", "00100100", "00011000", "00011000", "00100100", "01000010", "10000001"],
    ["00000000", "00111100", "01111110", "01111110", "01111110", "01111110", "00111100", "00000000"],
]
sequence = [0, 1, 2, 3, 2, 1, 0]
width = 8 * len(sequence)

# Symbol dictionary (segment 0): Huffman, one height class of 8, four
# symbols 8 wide, one uncompressed collective bitmap, all exported.
bits = Bits()
bits.code("1110" + "100")    # HCDH 8 (table B.4)
bits.code("1110" + "101")    # DW 8 (table B.2)
bits.code("000")             # DW 0, three times
bits.code("111111")          # OOB: end of the height class
bits.code("0" + "0000")      # BMSIZE 0: uncompressed (table B.1)
rows = b""
for y in range(8):
    row = "".join(glyph[y] for glyph in glyphs)
    rows += bytes(int(row[i:i + 8], 2) for i in range(0, 32, 8))
bits.raw(rows)
bits.code("0" + "0000")      # a run of 0 symbols not exported
bits.code("0" + "0100")      # a run of 4 exported
symbols = (1).to_bytes(2, "big") + (4).to_bytes(4, "big") + (4).to_bytes(4, "big") + bits.bytes()
globals_stream = segment(0, 0, [], 0, symbols)

# Page information (segment 1) and an immediate text region (segment 2)
# referring to the global symbol dictionary: Huffman, one strip, top-left
# corner, symbol codes of two bits.
region = width.to_bytes(4, "big") + (8).to_bytes(4, "big") + bytes(8) + bytes([0])
region += (0x0011).to_bytes(2, "big") + (0).to_bytes(2, "big") + len(sequence).to_bytes(4, "big")
bits = Bits()
for i in range(35):
    bits.put(1 if i == 2 else 0, 4)  # only the run code for length 2, of length 1
bits.code("0000")                    # four symbol codes of length 2
bits.code("0")                       # STRIPT 1, times -1 (table B.11)
bits.code("0")                       # DT 1: the strip at 0
bits.code("00" + "0000000")          # first S 0 (table B.6)
bits.put(sequence[0], 2)
for symbol in sequence[1:]:
    bits.code("001")                 # IDS 1: the next column (table B.8)
    bits.put(symbol, 2)
bits.code("01")                      # OOB: end of the strip
region += bits.bytes()
page_info = width.to_bytes(4, "big") + (8).to_bytes(4, "big") + bytes(8) + bytes([0]) + bytes(2)
page_stream = segment(1, 48, [], 1, page_info) + segment(2, 6, [0], 1, region) + segment(3, 49, [], 1, b"")

expected = b""
for y in range(8):
    row = "".join(glyphs[s][y] for s in sequence)
    expected += bytes(int(row[i:i + 8], 2) for i in range(0, width, 8))
with open("expected/jbig2-globals.pbm", "wb") as f:
    f.write(b"P4\n%d 8\n" % width + expected)

wild = open("JBIG2Image.pdf", "rb").read()
found = re.search(rb"/Length (\d+)/Name/X/Subtype/Image/Type/XObject/Width 431>>stream\r\n", wild)
scan = wild[found.end():found.end() + int(found.group(1))]

image = b"/Type /XObject /Subtype /Image"
grey = b"/ColorSpace /DeviceGray /BitsPerComponent 1"


stream = stream_object


pictures = [
    stream(image + b" /Width %d /Height 8 " % width + grey +
           b" /Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 20 0 R >>", page_stream),
    stream(image + b" /Width 431 /Height 359 " + grey + b" /Decode [1 0] /Filter /JBIG2Decode", scan),
    stream(image + b" /Width 431 /Height 359 /ImageMask true /Filter [/FlateDecode /JBIG2Decode]",
           zlib.compress(scan)),
    stream(image + b" /Width 100 /Height 100 " + grey + b" /Filter /JBIG2Decode", scan),
]
objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>"}
kids = []
for i, picture in enumerate(pictures):
    page, content, xobject = 3 + 3 * i, 4 + 3 * i, 5 + 3 * i
    kids.append(b"%d 0 R" % page)
    objects[page] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 432 360] /Contents %d 0 R "
                     b"/Resources << /XObject << /Im1 %d 0 R >> >> >>" % (content, xobject))
    objects[content] = stream(b"", b"q 431 0 0 359 0 0 cm /Im1 Do Q")
    objects[xobject] = picture
objects[2] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count %d >>" % len(pictures)
objects[20] = stream(b"/Filter /FlateDecode", zlib.compress(globals_stream))

with open("jbig2-kinds.pdf", "wb") as f:
    f.write(pdf_file(objects, b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n"))
