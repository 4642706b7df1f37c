#!/usr/bin/env python3
"""Rebuilds the LibreOffice-saved legacy Office fixtures of the b2x tests.

Needs soffice (LibreOffice writer, impress and draw). Writes into tests/data/doc and
tests/data/ppt: the source pictures (drawn by LibreOffice from small flat drawings), flat
ODF documents that hold them inline and floating (one picture twice), and the .doc, .dot,
.ppt and .pps files LibreOffice saves from those. Run it from anywhere; the output is
committed, so the tests never need LibreOffice.
"""
import base64
import pathlib
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from flat_odf import namespaces  # noqa: E402  (shared with the other fixture makers)

ROOT = pathlib.Path(__file__).resolve().parents[3]
DOC = ROOT / "tests/data/doc"
PPT = ROOT / "tests/data/ppt"

NS = namespaces('office', 'draw', 'svg', 'style', 'fo', 'text', 'presentation', 'xlink')

# One drawing per picture, each in its own colours so that no two pictures are equal.
PICTURES = [("photo", "jpg", "#cc2200", "#2244cc"),
            ("diagram", "png", "#22aa44", "#aa22aa"),
            ("icon", "gif", "#ffcc00", "#004488"),
            ("chart", "wmf", "#0088cc", "#cc8800")]


def drawing(fill1, fill2):
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document {NS} office:mimetype="application/vnd.oasis.opendocument.graphics">
 <office:automatic-styles>
  <style:page-layout style:name="pl"><style:page-layout-properties fo:page-width="4cm"
    fo:page-height="3cm" fo:margin-top="0cm" fo:margin-bottom="0cm" fo:margin-left="0cm"
    fo:margin-right="0cm"/></style:page-layout>
  <style:style style:name="a" style:family="graphic"><style:graphic-properties draw:fill="solid"
    draw:fill-color="{fill1}"/></style:style>
  <style:style style:name="b" style:family="graphic"><style:graphic-properties draw:fill="solid"
    draw:fill-color="{fill2}"/></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="m" style:page-layout-name="pl"/></office:master-styles>
 <office:body><office:drawing><draw:page draw:name="p1" draw:master-page-name="m">
  <draw:rect draw:style-name="a" svg:x="0.2cm" svg:y="0.2cm" svg:width="2.5cm" svg:height="2cm"/>
  <draw:ellipse draw:style-name="b" svg:x="1.5cm" svg:y="0.8cm" svg:width="2cm" svg:height="2cm"/>
 </draw:page></office:drawing></office:body></office:document>
'''


def soffice(target, source, outdir):
    subprocess.run(["soffice", "--headless", "--convert-to", target, "--outdir", str(outdir),
                    str(source)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def frame(name, pic, anchor, width, height):
    data = base64.b64encode(pic.read_bytes()).decode()
    return (f'<draw:frame draw:name="{name}" text:anchor-type="{anchor}" svg:width="{width}" '
            f'svg:height="{height}"><draw:image><office:binary-data>{data}'
            f'</office:binary-data></draw:image></draw:frame>')


def text_document(pics):
    p = pics
    body = (f'<text:p>Inline photo {frame("f1", p["photo"], "as-char", "2cm", "1.5cm")} and '
            f'diagram {frame("f2", p["diagram"], "as-char", "2cm", "1.5cm")}.</text:p>'
            f'<text:p>Floating icon {frame("f3", p["icon"], "paragraph", "3cm", "2.25cm")}</text:p>'
            f'<text:p>Metafile {frame("f4", p["chart"], "as-char", "2cm", "1.5cm")}</text:p>'
            f'<text:p>The photo again, floating {frame("f5", p["photo"], "paragraph", "3cm", "2.25cm")}</text:p>')
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document {NS} '
            f'office:mimetype="application/vnd.oasis.opendocument.text"><office:body>'
            f'<office:text>{body}</office:text></office:body></office:document>\n')


def presentation(pics):
    p = pics

    def page(n, frames):
        return f'<draw:page draw:name="s{n}">{frames}</draw:page>'

    def pframe(name, pic, x):
        data = base64.b64encode(pic.read_bytes()).decode()
        return (f'<draw:frame draw:name="{name}" svg:x="{x}" svg:y="2cm" svg:width="6cm" '
                f'svg:height="4.5cm"><draw:image><office:binary-data>{data}'
                f'</office:binary-data></draw:image></draw:frame>')

    pages = (page(1, pframe("a", p["photo"], "1cm") + pframe("b", p["diagram"], "9cm")) +
             page(2, pframe("c", p["icon"], "1cm") + pframe("d", p["chart"], "9cm")) +
             page(3, pframe("e", p["photo"], "5cm")))
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document {NS} '
            f'office:mimetype="application/vnd.oasis.opendocument.presentation"><office:body>'
            f'<office:presentation>{pages}</office:presentation></office:body></office:document>\n')


def main():
    if not shutil.which("soffice"):
        sys.exit("soffice is needed to rebuild the fixtures")
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        pics = {}
        for name, ext, fill1, fill2 in PICTURES:
            src = tmp / f"{name}.fodg"
            src.write_text(drawing(fill1, fill2))
            soffice(ext, src, tmp)
            pics[name] = tmp / f"{name}.{ext}"
            shutil.copy(pics[name], DOC / f"lo-{name}.{ext}")
        (DOC / "lo-pictures.fodt").write_text(text_document(pics))
        (PPT / "lo-pictures.fodp").write_text(presentation(pics))
        soffice("doc", DOC / "lo-pictures.fodt", DOC)
        soffice("dot", DOC / "lo-pictures.fodt", DOC)
        soffice("ppt", PPT / "lo-pictures.fodp", PPT)
        soffice("pps", PPT / "lo-pictures.fodp", PPT)
        # A document without any picture still converts to a package with no media.
        empty = tmp / "lo-empty.fodt"
        empty.write_text(f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document {NS} '
                         'office:mimetype="application/vnd.oasis.opendocument.text"><office:body>'
                         '<office:text><text:p>No pictures here.</text:p></office:text>'
                         '</office:body></office:document>\n')
        soffice("doc", empty, DOC)


if __name__ == "__main__":
    main()
