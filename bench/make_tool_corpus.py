#!/usr/bin/env python3
"""Builds the benchmark documents of the tool routes:
- help.chm: a compiled help file with 300 pictures in subfolders (chmcmd);
- movie.swf: a zlib-compressed Flash movie with 150 JPEG and 150 lossless
  picture objects;
- legacy/: copies of the LibreOffice-saved Word and PowerPoint test documents;
- many-pictures.ppt: a presentation whose Pictures stream holds 60,000 tiny
  distinct PNG pictures, for the memory of ppt2x (its peak must not follow
  the number of pictures);
- with --legacy-row: OUT/legacy, COPIES Word and COPIES PowerPoint 97-2003
  documents (the test documents in turn), and OUT/twins, the same documents
  saved as docx/pptx by our converters and packed again as an office program
  saves (XML deflated, JPEG and PNG stored, other pictures deflated).
Usage: make_tool_corpus.py OUT_FOLDER REPO_FOLDER [LEGACY_COPIES]
       make_tool_corpus.py --many-pictures OUT.ppt [COUNT]
       make_tool_corpus.py --legacy-row OUT REPO_FOLDER B2X_FOLDER [COPIES]"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

def help_file(out, rng, pictures=300):
    project = os.path.join(out, "help-project")
    os.makedirs(project, exist_ok=True)
    files = ["index.htm"]
    body = []
    for i in range(pictures):
        folder = f"images/part{i % 10}"
        os.makedirs(os.path.join(project, folder), exist_ok=True)
        name = f"{folder}/pic{i:03d}." + ("png" if i % 2 else "gif")
        header = b"\x89PNG\r\n\x1a\n" if i % 2 else b"GIF89a"
        with open(os.path.join(project, name), "wb") as f:
            f.write(header + rng.randbytes(rng.randint(2000, 20000)))
        files.append(name)
        body.append(f'<img src="{name}">')
    with open(os.path.join(project, "index.htm"), "w") as f:
        f.write("<html><body>" + "\n".join(body) + "</body></html>")
    with open(os.path.join(project, "help.hhp"), "w") as f:
        f.write("[OPTIONS]\r\nCompiled file=help.chm\r\nDefault topic=index.htm\r\nTitle=Bench\r\n\r\n[FILES]\r\n")
        f.write("\r\n".join(files) + "\r\n")
    subprocess.run(["chmcmd", "--no-html-scan", "help.hhp"], cwd=project, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.move(os.path.join(project, "help.chm"), os.path.join(out, "help.chm"))

def tag(code, body):
    if len(body) < 0x3F:
        return struct.pack("<H", (code << 6) | len(body)) + body
    return struct.pack("<HI", (code << 6) | 0x3F, len(body)) + body

def movie(out, rng, jpegs=150, lossless=150):
    tags = []
    object_id = 1
    jpeg = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "doc", "lo-photo.jpg"), "rb").read()
    for _ in range(jpegs):
        tags.append(tag(21, struct.pack("<H", object_id) + jpeg))  # DefineBitsJPEG2
        object_id += 1
    for _ in range(lossless):
        width, height = 64, 64
        pixels = bytearray()
        for y in range(height):
            for x in range(width):
                pixels += bytes([255, (x * 4) & 255, (y * 4) & 255, rng.randrange(256)])  # ARGB
        tags.append(tag(20, struct.pack("<HBHH", object_id, 5, width, height) + zlib.compress(bytes(pixels))))
        object_id += 1
    tags.append(tag(1, b""))  # ShowFrame
    tags.append(tag(0, b""))  # End
    # A RECT of nbits=0 is one byte; then frame rate and count.
    body = b"\x00" + struct.pack("<HH", 12 << 8, 1) + b"".join(tags)
    length = 8 + len(body)
    with open(os.path.join(out, "movie.swf"), "wb") as f:
        f.write(b"CWS" + bytes([10]) + struct.pack("<I", length) + zlib.compress(body))

def legacy(out, repo, copies):
    folder = os.path.join(out, "legacy")
    os.makedirs(folder, exist_ok=True)
    sources = [os.path.join(repo, "tests/data/doc/lo-pictures.doc"), os.path.join(repo, "tests/data/ppt/lo-pictures.ppt")]
    for n in range(copies):
        for source in sources:
            target = os.path.join(folder, f"{n:03d}-" + os.path.basename(source))
            if not os.path.exists(target):
                shutil.copyfile(source, target)

def compound_file(path, streams):
    """Writes a compound file (version 3, 512-byte sectors) holding the given
    top-level streams. Every stream is padded to 4096 bytes at least, so that
    all of them live in ordinary sectors and no mini stream is needed."""
    SECTOR, END, FREE, FATSECT = 512, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD
    streams = [(name, data + bytes(max(0, 4096 - len(data)))) for name, data in streams]
    fat, chunks, starts = [], [], []
    for _, data in streams:
        count = (len(data) + SECTOR - 1) // SECTOR
        starts.append(len(fat))
        fat += [len(fat) + i + 1 for i in range(count - 1)] + [END]
        chunks.append(data + bytes(count * SECTOR - len(data)))
    # Directory: the root, then the streams as a right-leaning chain in the
    # order the format sorts names (shorter first, then by upper case).
    order = sorted(range(len(streams)), key=lambda i: (len(streams[i][0]), streams[i][0].upper()))
    def entry(name, kind, child, right, start, size):
        encoded = (name + "\0").encode("utf-16-le")
        return (encoded.ljust(64, b"\0") + struct.pack("<HBB", len(encoded), kind, 1) +
                struct.pack("<III", FREE, right, child) + bytes(16 + 4 + 16) +
                struct.pack("<III", start, size, 0))
    directory = entry("Root Entry", 5, 1 if order else FREE, FREE, END, 0)
    for rank, i in enumerate(order):
        right = rank + 2 if rank + 1 < len(order) else FREE  # entry ids follow the rank
        directory += entry(streams[i][0], 2, FREE, right, starts[i], len(streams[i][1]))
    directory = directory.ljust(-(-len(directory) // SECTOR) * SECTOR, b"\0")
    dir_start = len(fat)
    dir_count = len(directory) // SECTOR
    fat += [dir_start + i + 1 for i in range(dir_count - 1)] + [END]
    fat_count = 1
    while (len(fat) + fat_count) > fat_count * (SECTOR // 4):
        fat_count += 1
    if fat_count > 109:
        raise SystemExit("too many sectors for a file without DIFAT sectors")
    fat_start = len(fat)
    fat += [FATSECT] * fat_count
    fat += [FREE] * (fat_count * (SECTOR // 4) - len(fat))
    difat = [fat_start + i for i in range(fat_count)] + [FREE] * (109 - fat_count)
    header = (bytes.fromhex("D0CF11E0A1B11AE1") + bytes(16) +
              struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + bytes(6) +
              struct.pack("<IIIIIIIII", 0, fat_count, dir_start, 0, 4096, END, 0, END, 0) +
              struct.pack("<109I", *difat))
    with open(path, "wb") as f:
        f.write(header)
        for chunk in chunks:
            f.write(chunk)
        f.write(directory)
        f.write(struct.pack(f"<{len(fat)}I", *fat))

def many_pictures(path, count=60000):
    """A presentation of count tiny PNG pictures, each with its own id."""
    pictures = bytearray()
    for i in range(count):
        png = (b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" +
               struct.pack(">IIBBBBB", 1 + i % 97, 1 + i % 89, 8, 2, 0, 0, 0) + bytes(4))
        uid = struct.pack("<IIII", i, 0x67C1DDC0, 0xB2F5, 0x5EED)
        body = uid + b"\xff" + png
        pictures += struct.pack("<HHI", 0x6E0 << 4, 0xF01E, len(body)) + body
    compound_file(path, [("PowerPoint Document", b""), ("Current User", b""),
                         ("Pictures", bytes(pictures))])

def repack(source, target):
    """The package at source written again at target: the same entries in the
    same order, XML deflated, JPEG and PNG stored, other pictures deflated."""
    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target + ".part", "w") as zout:
        for info in zin.infolist():
            stored = info.filename.lower().endswith((".jpeg", ".jpg", ".png"))
            entry = zipfile.ZipInfo(info.filename, date_time=(2027, 1, 1, 0, 0, 0))
            entry.compress_type = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
            zout.writestr(entry, zin.read(info))
    os.replace(target + ".part", target)

def legacy_row(out, repo, b2x, copies):
    """COPIES .doc and COPIES .ppt from the test documents in turn, and their
    docx/pptx twins. A test document the converter does not turn into a
    package (damaged on purpose, an unsupported version) is left out of both."""
    if os.path.exists(os.path.join(out, ".complete")):
        return
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(os.path.join(out, "legacy"))
    os.makedirs(os.path.join(out, "twins"))
    with tempfile.TemporaryDirectory() as work:
        for suffix, tool, package in (("doc", "doc2x", "docx"), ("ppt", "ppt2x", "pptx")):
            folder = os.path.join(repo, "tests", "data", suffix)
            sources = []
            for name in sorted(os.listdir(folder)):
                if not name.endswith("." + suffix):
                    continue
                converted = os.path.join(work, name + "." + package)
                run = subprocess.run([os.path.join(b2x, tool), os.path.join(folder, name), "-o", converted],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                if run.returncode == 0 and os.path.exists(converted):
                    sources.append((os.path.join(folder, name), converted))
            for n in range(copies):
                document, converted = sources[n % len(sources)]
                stem = f"{n:03d}-" + os.path.splitext(os.path.basename(document))[0]
                shutil.copyfile(document, os.path.join(out, "legacy", stem + "." + suffix))
                repack(converted, os.path.join(out, "twins", stem + "." + package))
    open(os.path.join(out, ".complete"), "w").close()

def main():
    if len(sys.argv) > 4 and sys.argv[1] == "--legacy-row":
        legacy_row(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]) if len(sys.argv) > 5 else 100)
        return
    if len(sys.argv) > 2 and sys.argv[1] == "--many-pictures":
        many_pictures(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 60000)
        return
    out, repo = sys.argv[1], sys.argv[2]
    copies = int(sys.argv[3]) if len(sys.argv) > 3 else 50
    os.makedirs(out, exist_ok=True)
    rng = random.Random(1215)
    if not os.path.exists(os.path.join(out, "help.chm")):
        help_file(out, rng)
    if not os.path.exists(os.path.join(out, "movie.swf")):
        movie(out, rng)
    legacy(out, repo, copies)
    if not os.path.exists(os.path.join(out, "many-pictures.ppt")):
        many_pictures(os.path.join(out, "many-pictures.ppt"))

if __name__ == "__main__":
    main()
