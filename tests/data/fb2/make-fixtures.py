#!/usr/bin/env python3
"""Writes the FictionBook test files of this folder from the pictures in pictures/.

Run it from anywhere; it rewrites the .fb2 files beside it. The pictures were
made once with ImageMagick:
  convert -size 48x32 gradient:navy-gold -quality 85 cover.jpg
  convert -size 20x20 xc:white -fill red -draw "circle 10,10 10,3" diagram.png
  convert -size 8x8 xc:green small.gif
"""
import base64
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
PICTURES = HERE / "pictures"


def b64(name, width=76):
    text = base64.b64encode((PICTURES / name).read_bytes()).decode("ascii")
    return "\n".join(text[i:i + width] for i in range(0, len(text), width))


HEAD = ('<FictionBook xmlns="http://www.gribuse.com/xml/fictionbook/2.0" '
        'xmlns:l="http://www.w3.org/1999/xlink">')


def write(name, text, encoding="utf-8"):
    (HERE / name).write_bytes(text.encode(encoding))


# A book with a JPEG cover and a PNG in the text, notes, a poem and a table.
write("two-pictures.fb2", f"""<?xml version="1.0" encoding="UTF-8"?>
{HEAD}
<description>
 <title-info>
  <genre>sf</genre>
  <author><first-name>Ada</first-name><last-name>Lane</last-name></author>
  <book-title>Two Pictures &amp; a Note</book-title>
  <coverpage><image l:href="#cover.jpg"/></coverpage>
  <lang>en</lang>
 </title-info>
 <document-info><id>two-pictures-0001</id></document-info>
</description>
<body>
 <title><p>Two Pictures</p><p>a test book</p></title>
 <section id="ch1">
  <title><p>First chapter</p></title>
  <epigraph><p>Short &lt;and&gt; sweet.</p><text-author>Someone</text-author></epigraph>
  <p>Text with <strong>strong</strong>, <emphasis>emphasis</emphasis> and a note<a l:href="#n1" type="note">[1]</a>.</p>
  <image l:href="#diagram"/>
  <empty-line/>
  <poem><stanza><v>A line of verse</v><v>and another</v></stanza></poem>
 </section>
 <section id="ch2">
  <title><p>Second chapter</p></title>
  <p>Back to <a l:href="#ch1">the first chapter</a>, and an inline picture <image l:href="#diagram"/>.</p>
  <table><tr><th>Key</th><th>Value</th></tr><tr><td colspan="2">wide</td></tr></table>
 </section>
</body>
<body name="notes">
 <section id="n1"><title><p>1</p></title><p>The note.</p></section>
</body>
<binary id="cover.jpg" content-type="image/jpeg">
{b64("cover.jpg")}
</binary>
<binary id="diagram" content-type="image/png">{b64("diagram.png", 64)}</binary>
</FictionBook>
""")

# windows-1251: Cyrillic text, title and picture ids.
write("cyrillic-1251.fb2", f"""<?xml version="1.0" encoding="windows-1251"?>
{HEAD}
<description>
 <title-info>
  <genre>prose</genre>
  <author><first-name>Иван</first-name><last-name>Петров</last-name></author>
  <book-title>Книга с картинками</book-title>
  <coverpage><image l:href="#обложка"/></coverpage>
  <lang>ru</lang>
 </title-info>
</description>
<body>
 <section id="глава1">
  <title><p>Глава первая</p></title>
  <p>Съешь же ещё этих мягких французских булок.</p>
  <image l:href="#рисунок.png"/>
 </section>
</body>
<binary id="обложка" content-type="image/jpeg">{b64("cover.jpg")}</binary>
<binary id="рисунок.png" content-type="image/png">{b64("diagram.png")}</binary>
</FictionBook>
""", "cp1251")

# Ids chosen to leave the picture folder, to be empty, or to collide.
hostile_ids = ["../../x", "a/b", "", ".", "..", "/etc/evil", "dup.png", "DUP.PNG",
               "dup", "picture-1.png", "quote\"star*.png"]
binaries = "\n".join(
    f'<binary id="{i.replace(chr(34), "&quot;")}" content-type="image/png">{b64("diagram.png")}</binary>'
    for i in hostile_ids)
write("hostile-ids.fb2", f"""<?xml version="1.0" encoding="UTF-8"?>
{HEAD}
<description><title-info><book-title>Hostile ids</book-title><lang>en</lang></title-info></description>
<body><section><p>See <image l:href="#../../x"/> and <image l:href="#a/b"/>.</p></section></body>
{binaries}
<binary id="no-type">{b64("small.gif")}</binary>
</FictionBook>
""")

# One good picture, one whose text is not base64 at all.
write("invalid-base64.fb2", f"""<?xml version="1.0" encoding="UTF-8"?>
{HEAD}
<description><title-info><book-title>Broken picture</book-title><lang>en</lang></title-info></description>
<body><section><p>Two pictures.</p><image l:href="#good"/><image l:href="#bad"/></section></body>
<binary id="good" content-type="image/png">{b64("diagram.png")}</binary>
<binary id="bad" content-type="image/jpeg">/9j/4AAQ SkZJRg@@@!!not*base64</binary>
</FictionBook>
""")

write("not-xml.fb2", "This is a plain text file that someone named .fb2.\nNothing more.\n")

whole = (HERE / "two-pictures.fb2").read_text("utf-8")
write("truncated.fb2", whole[: whole.index("<binary id=\"diagram\"") + 60])

# Declared windows-1251, but holding 0x98, the one byte that code page leaves
# undefined: the parser stops there with the section still open.
(HERE / "bad-encoding.fb2").write_bytes(
    b'<?xml version="1.0" encoding="windows-1251"?>\n'
    + HEAD.encode("ascii")
    + b"\n<description><title-info><book-title>\xca\xed\xe8\xe3\xe0</book-title></title-info></description>\n"
    + b"<body><section><p>\xd2\xe5\xea\xf1\xf2 \x98\x98 end</p></section></body>\n</FictionBook>\n")

write("not-fictionbook.fb2", """<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><body><p>An XHTML page.</p></body></html>
""")

write("no-body.fb2", f"""<?xml version="1.0" encoding="UTF-8"?>
{HEAD}
<description><title-info><book-title>No body</book-title></title-info></description>
<binary id="p.png" content-type="image/png">{b64("diagram.png")}</binary>
</FictionBook>
""")

write("external-entity.fb2", f"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE FictionBook [ <!ENTITY secret SYSTEM "file:///etc/passwd"> ]>
{HEAD}
<description><title-info><book-title>&secret;</book-title></title-info></description>
<body><section><p>&secret;</p></section></body>
</FictionBook>
""")

# An external DTD that points at a local file: libxml2 must not load it.
write("external-dtd.fb2", f"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE FictionBook SYSTEM "file:///etc/passwd">
{HEAD}
<description><title-info><book-title>External DTD</book-title></title-info></description>
<body><section><p>Plain text.</p></section></body>
</FictionBook>
""")

lols = "\n".join(
    f' <!ENTITY lol{n} "{("&lol" + str(n - 1) + ";") * 10}">' for n in range(1, 10))
write("entity-bomb.fb2", f"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE FictionBook [
 <!ENTITY lol0 "lol">
{lols}
]>
{HEAD}
<description><title-info><book-title>Bomb</book-title></title-info></description>
<body><section><p>&lol9;</p></section></body>
</FictionBook>
""")
