#!/usr/bin/env python3
"""Writes the hand-made RTF fixtures of this folder from the pictures beside
them (and tests/data/wizard, tests/data/doc). Run from anywhere; rewrites
hand-*.rtf and hand-dib.bmp."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
data = os.path.dirname(here)


def read(*parts):
    with open(os.path.join(*parts), 'rb') as f:
        return f.read()


def hexlines(raw, width=64):
    text = raw.hex()
    return '\n'.join(text[i:i + width] for i in range(0, len(text), width))


png = read(data, 'wizard', 'red.png')
jpg = read(data, 'wizard', 'photo.jpg')
wmf_placeable = read(data, 'doc', 'lo-chart.wmf')
wmf = wmf_placeable[22:]  # RTF stores the metafile without its placeable header
emf = read(here, 'lo-red.emf')

# A 4x2 bitmap of 4 bits per pixel with two palette entries used.
pixels = bytes([0x01, 0x10, 0, 0, 0x10, 0x01, 0, 0])
info = struct.pack('<IiiHHIIiiII', 40, 4, 2, 1, 4, 0, len(pixels), 2835, 2835, 2, 0)
palette = bytes([0, 0, 255, 0, 255, 0, 0, 0])
dib = info + palette + pixels
bmp = b'BM' + struct.pack('<IHHI', 14 + len(dib), 0, 0, 14 + len(info) + len(palette)) + dib
with open(os.path.join(here, 'hand-dib.bmp'), 'wb') as f:
    f.write(bmp)

# A monochrome device-dependent bitmap: 10x3 pixels, rows of 2 bytes.
ddb = bytes([0xFF, 0xC0, 0x80, 0x40, 0xAA, 0x80])


def pict(words, raw=None, hexed=None):
    body = hexlines(hexed) if hexed is not None else ''
    if raw is not None:
        return ('{\\pict' + words + '\\bin%d ' % len(raw)).encode() + raw + b'}'
    return ('{\\pict' + words + '\n' + body + '}').encode()


def lpstr(text):
    raw = text.encode() + b'\0'
    return struct.pack('<I', len(raw)) + raw


def ole1(class_name, native, format_id=2, claimed=None):
    """An OLE1 object as \\objdata holds it: version, format, class, topic
    and item names, the native data's size (claimed, when it lies) and data."""
    size = len(native) if claimed is None else claimed
    return (struct.pack('<II', 0x0501, format_id) + lpstr(class_name) + lpstr('') + lpstr('') +
            struct.pack('<I', size) + native)


def ole_package(label, raw):
    """The native data of a \"Package\" object: the packaged file and its names."""
    temp = ('C:\\Temp\\' + label).encode() + b'\0'
    return (struct.pack('<H', 2) + label.encode() + b'\0' + ('C:\\Users\\me\\' + label).encode() + b'\0' +
            struct.pack('<II', 0x00030000, len(temp)) + temp + struct.pack('<I', len(raw)) + raw)


def rtf_object(class_name, objdata, result=b''):
    return (('{\\object\\objemb{\\*\\objclass ' + class_name + '}{\\*\\objdata\n').encode() +
            hexlines(objdata).encode() + b'}' + (b'{\\result ' + result + b'}' if result else b'') + b'}')


header = b'{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\n'
kinds = (header +
         b'{\\header\\pard ' + pict('{\\*\\blipuid 0123456789abcdef}\\pngblip\\picw24\\pich16', hexed=png) +
         b'\\par}\n'
         b'\\pard Body {\\*\\shppict' + pict('\\jpegblip\\picw20\\pich20', raw=jpg) + b'}'
         b'{\\nonshppict' + pict('\\wmetafile8\\picw20\\pich20', hexed=wmf) + b'}\\par\n'
         b'\\pard ' + pict('\\wmetafile8\\picw19000\\pich27700', hexed=wmf) + b'\\par\n'
         b'\\pard ' + pict('\\dibitmap0\\picw4\\pich2', hexed=dib) + b'\\par\n' +
         rtf_object('Paint', ole1('Paint', b'not a compound file'),
                    pict('\\emfblip\\picw24\\pich16', hexed=emf)) + b'\\par\n' +
         b'{\\nonshppict' + pict('\\pngblip', hexed=png) + b'}\\par\n' +
         b'{' * 2000 + pict('\\jpegblip', hexed=jpg) + b'}' * 2000 + b'\\par\n' +
         pict('\\wbitmap0\\picw10\\pich3\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2', hexed=ddb) +
         b'\\par}\n')
with open(os.path.join(here, 'hand-kinds.rtf'), 'wb') as f:
    f.write(kinds)

damaged = (header +
           pict('\\pngblip', hexed=png) + b'\n' +
           pict('\\jpegblip', hexed=jpg)[:-40] + b'zz' + pict('\\jpegblip', hexed=jpg)[-40:] + b'\n' +
           pict('\\pmmetafile8', hexed=wmf) + b'\n' +
           pict('\\pngblip', hexed=png)[:-1] + b'7}\n' +
           pict('\\jpegblip', hexed=jpg) + b'\n' +
           ('{\\pict\\pngblip\\bin%d ' % (len(png) + 100)).encode() + png)
with open(os.path.join(here, 'hand-damaged.rtf'), 'wb') as f:
    f.write(damaged)

# OLE objects: a Word 97-2003 document (LibreOffice's lo-pictures.doc stands
# in for the object Office writes: its storage is the document's own), a
# picture and a text file packaged, a link, and last a document whose data
# end before the size its header claims.
word = read(data, 'doc', 'lo-pictures.doc')
objects = (header +
           b'\\pard ' + rtf_object('Word.Document.8', ole1('Word.Document.8', word),
                                   pict('\\emfblip\\picw24\\pich16', hexed=emf)) + b'\\par\n' +
           b'\\pard ' + rtf_object('Package', ole1('Package', ole_package('red.png', png))) + b'\\par\n' +
           b'\\pard ' + rtf_object('Package', ole1('Package', ole_package('notes.txt', b'plain text'))) + b'\\par\n' +
           b'\\pard ' + rtf_object('Word.Document.8', ole1('Word.Document.8', b'', format_id=1)) + b'\\par\n' +
           b'\\pard ' + rtf_object('Word.Document.8', ole1('Word.Document.8', word[:5000], claimed=len(word))) +
           b'\\par\n' +
           b'\\pard ' + pict('\\pngblip', hexed=png) + b'\\par}\n')
with open(os.path.join(here, 'hand-objects.rtf'), 'wb') as f:
    f.write(objects)
