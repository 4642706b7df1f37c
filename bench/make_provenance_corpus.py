#!/usr/bin/env python3
"""Builds the documents that show what reading where each picture is shown
costs: deck.pptx (SLIDES slides, each with its relationships and one
picture) and talk.odp (a content.xml of about CONTENT_MB MB, deflated, with
a picture on every 50th slide). Usage: make_provenance_corpus.py FOLDER
[SLIDES] [CONTENT_MB]; or make_provenance_corpus.py --many FOLDER DOCUMENTS
(see many())."""
import os
import random
import sys
import zipfile

REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def picture(rng, size):
    return b"\x89PNG\r\n\x1a\n" + rng.randbytes(size - 8)


def deck(path, rng, slides, shapes=200, one_picture=False):
    """A deck of SLIDES slides of SHAPES shapes each, each slide with a picture
    of its own, or all of them showing one small picture."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'<Relationship Id="r1" Type="{REL}/officeDocument" Target="ppt/presentation.xml"/></Relationships>')
        ids = "".join(f'<p:sldId id="{256 + i}" r:id="s{i}"/>' for i in range(slides))
        z.writestr("ppt/presentation.xml", '<p:presentation xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" '
                   f'xmlns:r="{REL}"><p:sldIdLst>{ids}</p:sldIdLst></p:presentation>')
        rels = "".join(f'<Relationship Id="s{i}" Type="{REL}/slide" Target="slides/slide{i + 1}.xml"/>' for i in range(slides))
        z.writestr("ppt/_rels/presentation.xml.rels",
                   f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">{rels}</Relationships>')
        for i in range(slides):
            image = 1 if one_picture else i + 1
            z.writestr(f"ppt/slides/slide{i + 1}.xml", "<p:sld/>" + "<p:sp/>" * shapes)
            z.writestr(f"ppt/slides/_rels/slide{i + 1}.xml.rels",
                       '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                       f'<Relationship Id="i" Type="{REL}/image" Target="../media/image{image}.png"/></Relationships>')
            if not one_picture:
                z.writestr(f"ppt/media/image{i + 1}.png", picture(rng, 10000), compress_type=zipfile.ZIP_STORED)
        if one_picture:
            z.writestr("ppt/media/image1.png", picture(rng, 100), compress_type=zipfile.ZIP_STORED)


def talk(path, rng, content_mb):
    page_text = "<text:p>" + "words " * 150 + "</text:p>"
    pages = []
    size = 0
    n = 0
    while size < content_mb * 1000000:
        n += 1
        image = f'<draw:frame><draw:image xlink:href="Pictures/p{n}.png"/></draw:frame>' if n % 50 == 0 else ""
        page = f'<draw:page draw:name="s{n}"><draw:frame><draw:text-box>{page_text * 5}</draw:text-box></draw:frame>{image}</draw:page>'
        pages.append(page)
        size += len(page)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("mimetype", "application/vnd.oasis.opendocument.presentation", compress_type=zipfile.ZIP_STORED)
        z.writestr("content.xml", '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                   'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
                   'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:xlink="http://www.w3.org/1999/xlink">'
                   "<office:body><office:presentation>" + "".join(pages) +
                   "</office:presentation></office:body></office:document-content>")
        z.writestr("styles.xml", '<office:document-styles xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"/>')
        for i in range(50, n + 1, 50):
            z.writestr(f"Pictures/p{i}.png", picture(rng, 10000), compress_type=zipfile.ZIP_STORED)


def many(folder, documents, slides=60):
    """DOCUMENTS copies of a deck of SLIDES slides sharing one small picture:
    the reading of many XML parts, with almost nothing to write."""
    os.makedirs(folder, exist_ok=True)
    if os.path.exists(os.path.join(folder, f"deck{documents - 1:05}.pptx")):
        return
    first = os.path.join(folder, "deck00000.pptx")
    deck(first, random.Random(7), slides, shapes=0, one_picture=True)
    with open(first, "rb") as f:
        data = f.read()
    for n in range(1, documents):
        with open(os.path.join(folder, f"deck{n:05}.pptx"), "wb") as f:
            f.write(data)


def main():
    if sys.argv[1] == "--many":
        many(sys.argv[2], int(sys.argv[3]))
        return
    folder = sys.argv[1]
    slides = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    content_mb = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(7)
    deck(os.path.join(folder, "deck.pptx"), rng, slides)
    talk(os.path.join(folder, "talk.odp"), rng, content_mb)


if __name__ == "__main__":
    main()
