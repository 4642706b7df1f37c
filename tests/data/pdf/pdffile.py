"""The bytes of a PDF file of numbered objects, with a classic cross-reference
table; numbers not used are free entries. Shared by the make-*.py scripts."""


def stream_object(entries, data):
    """A stream object's bytes: its dictionary's entries (str or bytes) and its data."""
    if isinstance(entries, str):
        entries = entries.encode()
    return b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def pdf_file(objects, header, trailer=b""):
    """objects: number -> the object's bytes; header: the first line(s);
    trailer: more of the trailer dictionary (after /Root)."""
    out = bytearray(header)
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    size = max(objects) + 1
    xref = len(out)
    out += b"xref\n0 %d\n" % size
    for number in range(size):
        out += b"%010d 00000 n \n" % offsets[number] if number in offsets else b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R%s >>\nstartxref\n%d\n%%%%EOF\n" % (size, trailer, xref)
    return bytes(out)
