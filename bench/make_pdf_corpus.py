#!/usr/bin/python3
"""Builds the PDFs of bench/run-pdf.sh.

    make_pdf_corpus.py FOLDER SIZE_MB

Writes, each kept between runs once made:
- FOLDER/jpeg300.pdf: 300 pages of one 1000x750 JPEG each, stored unchanged
  by img2pdf (noise keeps JPEGs large);
- FOLDER/flate300.pdf: 300 pages of one 320x240 RGB picture each, its
  samples deflated (zlib level 6, no predictor, as most writers store
  decoded pictures), of smooth gradients, shapes and a little grain, so that
  the pictures compress as photographs and drawings do;
- FOLDER/large.pdf of about SIZE_MB megabytes (none when SIZE_MB is 0): one
  2000x1500 noise JPEG per page, again by img2pdf.

12 distinct pictures of each kind are repeated as needed, each page with an
object of its own. Needs img2pdf and python3-pil (its dependency), hence the
system Python.
"""
import os
import random
import subprocess
import sys
import zlib

folder, size_mb = sys.argv[1], int(sys.argv[2])
os.makedirs(folder, exist_ok=True)

from PIL import Image, ImageChops, ImageDraw, ImageFilter  # noqa: E402


def kept(name, stamp_text):
    """Whether FOLDER/name was made before with the same parameters."""
    target = os.path.join(folder, name)
    stamp = target + ".stamp"
    return os.path.exists(target) and os.path.exists(stamp) and open(stamp).read() == stamp_text


def stamp(name, stamp_text):
    open(os.path.join(folder, name + ".stamp"), "w").write(stamp_text)


def noise_jpegs(prefix, width, height):
    paths = []
    for i in range(12):
        path = os.path.join(folder, f"{prefix}{i:02d}.jpg")
        if not os.path.exists(path):
            Image.frombytes("RGB", (width, height), os.urandom(width * height * 3)).save(path, quality=95)
        paths.append(path)
    return paths


def img2pdf(name, pages):
    subprocess.run(["img2pdf", "-o", os.path.join(folder, name), *pages], check=True)


def drawing(seed, width, height):
    """An RGB picture that compresses about as a photograph or a drawing does."""
    rng = random.Random(seed)
    channels = []
    for c in range(3):
        g = Image.linear_gradient("L") if (seed + c) % 2 == 0 else Image.radial_gradient("L")
        channels.append(g.rotate(rng.randrange(360)).resize((width, height)))
    picture = Image.merge("RGB", channels)
    draw = ImageDraw.Draw(picture)
    for _ in range(40):
        x0, y0 = rng.randrange(width), rng.randrange(height)
        x1, y1 = x0 + rng.randrange(20, width // 3), y0 + rng.randrange(20, height // 3)
        colour = tuple(rng.randrange(256) for _ in range(3))
        (draw.ellipse if rng.random() < 0.5 else draw.rectangle)((x0, y0, x1, y1), fill=colour)
    picture = picture.filter(ImageFilter.GaussianBlur(1.5))
    grain = Image.merge("RGB", [Image.effect_noise((width, height), 6) for _ in range(3)])
    return ImageChops.add(picture, grain, scale=1.0, offset=-128)


def flate_pdf(name, count, width, height):
    """A PDF of count pages, each one Flate RGB picture drawn over the page."""
    streams = [zlib.compress(drawing(i, width, height).tobytes(), 6) for i in range(12)]
    objects = []  # bodies, object n at objects[n - 1]

    def add(body):
        objects.append(body)
        return len(objects)

    catalog = add(b"")
    pages = add(b"")
    kids = []
    for page in range(count):
        data = streams[page % len(streams)]
        image = add(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                    b"/BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n%s\nendstream"
                    % (width, height, len(data), data))
        content = b"q %d 0 0 %d 0 0 cm /Im0 Do Q" % (width, height)
        contents = add(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
        kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R "
                        b"/Resources << /XObject << /Im0 %d 0 R >> >> >>"
                        % (pages, width, height, contents, image)))
    objects[catalog - 1] = b"<< /Type /Catalog /Pages %d 0 R >>" % pages
    objects[pages - 1] = b"<< /Type /Pages /Count %d /Kids [%s] >>" % (
        count, b" ".join(b"%d 0 R" % k for k in kids))
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, catalog, xref)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(out)


if not kept("jpeg300.pdf", "300 1000x750"):
    pictures = noise_jpegs("noise-small", 1000, 750)
    img2pdf("jpeg300.pdf", [pictures[i % len(pictures)] for i in range(300)])
    stamp("jpeg300.pdf", "300 1000x750")

if not kept("flate300.pdf", "300 320x240"):
    flate_pdf("flate300.pdf", 300, 320, 240)
    stamp("flate300.pdf", "300 320x240")

if size_mb > 0 and not kept("large.pdf", str(size_mb)):
    pictures = noise_jpegs("noise", 2000, 1500)
    each = sum(os.path.getsize(p) for p in pictures) / len(pictures)
    count = max(1, int(size_mb * 1024 * 1024 / each))
    img2pdf("large.pdf", [pictures[i % len(pictures)] for i in range(count)])
    stamp("large.pdf", str(size_mb))
