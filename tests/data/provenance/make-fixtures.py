#!/usr/bin/env python3
"""Writes the flat OpenDocument sources of the provenance fixtures and has
LibreOffice (headless) save them as the fixtures: a presentation with
pictures on slides 2 and 5 (pptx, odp; the pptx gets an unused media file
added with zip), a word-processing document with pictures in its header and
body (docx), a spreadsheet with pictures on two named sheets (xlsx, ods), and
a book whose chapters 1 and 3 hold pictures (epub).

Run from this folder: ./make-fixtures.py (needs soffice and zip)."""
import base64
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / 'support'))
from flat_odf import namespaces  # noqa: E402  (shared with the other fixture makers)

NS = namespaces('office', 'draw', 'svg', 'style', 'fo', 'text', 'table', 'presentation', 'xlink')


def png(rgb):
    """A 4x4 PNG of one colour: each fixture picture is told apart by it."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)
    rows = b''.join(b'\0' + bytes(rgb) * 4 for _ in range(4))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 4, 4, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


COLOURS = {'red': (255, 0, 0), 'green': (0, 160, 0), 'blue': (0, 0, 255), 'grey': (128, 128, 128),
           'cyan': (0, 200, 200), 'olive': (128, 128, 0)}


def image(colour, name='p', anchor='as-char'):
    data = base64.b64encode(png(COLOURS[colour])).decode()
    return (f'<draw:frame draw:name="{name}-{colour}" text:anchor-type="{anchor}" svg:x="1cm" svg:y="1cm" '
            f'svg:width="2cm" svg:height="2cm"><draw:image><office:binary-data>{data}'
            '</office:binary-data></draw:image></draw:frame>')


def presentation():
    pictures = {2: ['red'], 5: ['red', 'green']}
    pages = ''.join(f'<draw:page draw:name="slide{n}">' + ''.join(image(c) for c in pictures.get(n, [])) +
                    '</draw:page>' for n in range(1, 6))
    return (f'<?xml version="1.0" encoding="UTF-8"?><office:document {NS} '
            'office:mimetype="application/vnd.oasis.opendocument.presentation">'
            f'<office:body><office:presentation>{pages}</office:presentation></office:body></office:document>')


def legacy_presentation():
    """Slides 2 and 3 show pictures, the master one of its own (for the .ppt)."""
    pictures = {2: ['red'], 3: ['red', 'green']}
    pages = ''.join(f'<draw:page draw:name="slide{n}" draw:master-page-name="Default">' +
                    ''.join(image(c) for c in pictures.get(n, [])) + '</draw:page>' for n in range(1, 5))
    return (f'<?xml version="1.0" encoding="UTF-8"?><office:document {NS} '
            'office:mimetype="application/vnd.oasis.opendocument.presentation">'
            # Without a drawing-page style the master's picture is dropped on loading.
            '<office:styles><style:style style:name="dp1" style:family="drawing-page"/></office:styles>'
            '<office:automatic-styles><style:page-layout style:name="PM1"/></office:automatic-styles>'
            '<office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1" '
            'draw:style-name="dp1">'
            f'{image("blue", "m")}</style:master-page></office:master-styles>'
            f'<office:body><office:presentation>{pages}</office:presentation></office:body></office:document>')


def text_document(header, paragraphs, footer=None):
    head = ''
    if header:
        foot = f'<style:footer><text:p>{footer}</text:p></style:footer>' if footer else ''
        head = ('<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1">'
                f'<style:header><text:p>{header}</text:p></style:header>{foot}</style:master-page>'
                '</office:master-styles>')
    body = ''.join(f'<text:{tag}>{content}</text:{tag.split()[0]}>' for tag, content in paragraphs)
    return (f'<?xml version="1.0" encoding="UTF-8"?><office:document {NS} '
            'office:mimetype="application/vnd.oasis.opendocument.text">'
            '<office:automatic-styles><style:page-layout style:name="pm1"/></office:automatic-styles>'
            f'{head}<office:body><office:text>{body}</office:text></office:body></office:document>')


def spreadsheet():
    def sheet(name, colours):
        shapes = ''.join(image(c, name) for c in colours)
        shapes = f'<table:shapes>{shapes}</table:shapes>' if shapes else ''
        return (f'<table:table table:name="{name}">{shapes}<table:table-column/>'
                f'<table:table-row><table:table-cell><text:p>{name}</text:p></table:table-cell></table:table-row>'
                '</table:table>')
    sheets = sheet('Costs', ['blue']) + sheet('Empty', []) + sheet('Photos', ['blue', 'grey'])
    return (f'<?xml version="1.0" encoding="UTF-8"?><office:document {NS} '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            f'<office:body><office:spreadsheet>{sheets}</office:spreadsheet></office:body></office:document>')


def convert(source, target_suffix, filter_name=None):
    with tempfile.TemporaryDirectory() as profile:
        subprocess.run(['soffice', f'-env:UserInstallation=file://{profile}', '--headless', '--convert-to',
                        target_suffix + (':' + filter_name if filter_name else ''), source],
                       check=True, stdout=subprocess.DEVNULL)


def main():
    with open('slides.fodp', 'w') as f:
        f.write(presentation())
    with open('parts.fodt', 'w') as f:
        f.write(text_document(image('cyan', 'h'), [('p', 'Body text ' + image('olive', 'b') + image('cyan', 'b'))]))
    with open('legacy-slides.fodp', 'w') as f:
        f.write(legacy_presentation())
    with open('legacy-parts.fodt', 'w') as f:
        # The header's picture floats (a shape of the headers), the footer's is inline.
        f.write(text_document(image('cyan', 'h', 'paragraph'), [('p', 'Body text ' + image('olive', 'b'))],
                              image('grey', 'f')))
    with open('sheets.fods', 'w') as f:
        f.write(spreadsheet())
    with open('chapters.fodt', 'w') as f:
        chapter = lambda n, extra: [('h text:outline-level="1"', f'Chapter {n}'), ('p', f'Text {n}. ' + extra)]
        f.write(text_document(None, chapter(1, image('red', 'c')) + chapter(2, '') + chapter(3, image('blue', 'c'))))
    for source, suffixes in (('slides.fodp', ['pptx', 'odp']), ('parts.fodt', ['docx']),
                             ('sheets.fods', ['xlsx', 'ods']),
                             ('legacy-slides.fodp', ['ppt']), ('legacy-parts.fodt', ['doc']), ('chapters.fodt', ['epub'])):
        for suffix in suffixes:
            convert(source, suffix)
    # Media no part references, as editors leave behind.
    os.makedirs('ppt/media', exist_ok=True)
    with open('ppt/media/unused.png', 'wb') as f:
        f.write(png(COLOURS['grey']))
    subprocess.run(['zip', '-q', 'slides.pptx', 'ppt/media/unused.png'], check=True)
    shutil.rmtree('ppt')


if __name__ == '__main__':
    main()
