#!/usr/bin/env python3
"""Writes the hostile PDFs of bench/run-hostile-pdf.sh into a folder, each
NAME.pdf beside NAME-sound.pdf, a sound PDF of about its size (one page, one
grey picture of noise):
  make_hostile_pdf.py FOLDER
A bomb is never inflated here: a chunk is deflated once, after a full flush,
and the same bytes are repeated, which zlib reads as the chunk again and
again; the zlib stream around it is deflated once more."""
import os
import sys
import zlib

MOD = 65521


def adler_combine(a1, a2, len2):
    rem = len2 % MOD
    s1 = a1 & 0xFFFF
    s2 = (rem * s1) % MOD
    s1 += (a2 & 0xFFFF) + MOD - 1
    s2 += (a1 >> 16) + (a2 >> 16) + MOD - rem
    return ((s2 % MOD) << 16) | (s1 % MOD)


def adler_repeat(chunk, times):
    result, power, power_len = 1, zlib.adler32(chunk), len(chunk)
    while times:
        if times & 1:
            result = adler_combine(result, power, power_len)
        power = adler_combine(power, power, power_len)
        power_len *= 2
        times >>= 1
    return result


def bomb(chunk, times, tail=b""):
    """A zlib stream of chunk * times + tail, deflated once more."""
    c = zlib.compressobj(9)
    once = c.compress(chunk) + c.flush(zlib.Z_FULL_FLUSH)
    raw = zlib.compressobj(9, zlib.DEFLATED, -15)
    end = raw.compress(tail) + raw.flush()
    check = adler_combine(adler_repeat(chunk, times), zlib.adler32(tail), len(tail))
    inner = once[:2] + once[2:] * times + end + check.to_bytes(4, "big")
    return zlib.compress(inner, 9)


def pdf(objects):
    """objects: the bodies of objects 1..n; 1 is the catalogue."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for o in offsets:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def stream(entries, data, bombed=False):
    if bombed:
        entries += b" /Filter [/FlateDecode /FlateDecode]"
    return b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def image(data=b"\x80", bombed=False, side=1):
    return stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray"
                  b" /BitsPerComponent 8" % (side, side), data, bombed)


def document(contents, objects, pages=1):
    """pages pages, each with contents (the object number of its content)
    and the resources /Im1 (object 4) and /Fm1 (object 5, if any)."""
    kids = b" ".join(b"%d 0 R" % (3 + len(objects) + i) for i in range(pages))
    xobjects = b"/Im1 4 0 R" + (b" /Fm1 5 0 R" if len(objects) > 2 else b"")
    body = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, pages)]
    body += objects
    for _ in range(pages):
        body.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents %d 0 R"
                    b" /Resources << /XObject << %s >> >> >>" % (contents, xobjects))
    return pdf(body)


MIB = 1 << 20


def repeated(op, size):
    chunk = op * (MIB // len(op))
    return chunk, size // len(chunk)


def cases():
    lines, n = repeated(b"0 0 m 1 1 l S\n", 1 << 30)
    yield "content-1g", document(3, [stream(b"", bomb(b"/Im1 Do\n" + lines, n), True), image()])
    dos, n = repeated(b"/Im1 Do\n", 2 << 30)
    yield "do-2g", document(3, [stream(b"", bomb(dos, n), True), image()])
    cms, n = repeated(b"1 0 0 1 0 0 cm\n", 64 * MIB)
    form = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Im1 4 0 R >> >>",
                  bomb(cms, n, b"/Im1 Do\n"), True)
    yield "form-64m-20-pages", document(3, [stream(b"", b"/Fm1 Do"), image(), form], pages=20)
    zeros = b"\0" * MIB
    yield "image-16g", document(3, [stream(b"", b"/Im1 Do"), image(bomb(zeros, 16 << 10), True)])
    yield "unknown-handler", unknown_handler()


def unknown_handler():
    body = document(3, [stream(b"", b"/Im1 Do"), image()])
    return body.replace(b"/Root 1 0 R >>", b"/Root 1 0 R /Encrypt << /Filter /NoSuchHandler /V 1 /R 2 >>"
                        b" /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>] >>")




def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in cases():
        with open(os.path.join(folder, name + ".pdf"), "wb") as f:
            f.write(data)
        with open(os.path.join(folder, name + "-sound.pdf"), "wb") as f:
            f.write(sound_of(len(data)))


def sound_of(size):
    """A sound PDF of about size bytes: one page, one grey picture of noise."""
    side = max(1, int((max(size - 600, 1)) ** 0.5))
    return document(3, [stream(b"", b"q 10 0 0 10 0 0 cm /Im1 Do Q"), image(os.urandom(side * side), side=side)])


if __name__ == "__main__":
    main()
