#!/usr/bin/env python3
"""Builds the benchmark documents of the tool routes:
- help.chm: a compiled help file with 300 pictures in subfolders (chmcmd);
- movie.swf: a zlib-compressed Flash movie with 150 JPEG and 150 lossless
  picture objects;
- legacy/: copies of the LibreOffice-saved Word and PowerPoint test documents.
Usage: make_tool_corpus.py OUT_FOLDER REPO_FOLDER [LEGACY_COPIES]"""
import os
import random
import shutil
import struct
import subprocess
import sys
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

def main():
    out, repo = sys.argv[1], sys.argv[2]
    copies = int(sys.argv[3]) if len(sys.argv) > 3 else 50
    os.makedirs(out, exist_ok=True)
    rng = random.Random(1215)
    if not os.path.exists(os.path.join(out, "help.chm")):
        help_file(out, rng)
    if not os.path.exists(os.path.join(out, "movie.swf")):
        movie(out, rng)
    legacy(out, repo, copies)

if __name__ == "__main__":
    main()
