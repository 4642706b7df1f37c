#!/usr/bin/python3
"""Writes certificate-encrypted.pdf: a one-page PDF with one 8x8 grey
picture, encrypted for one recipient by the public-key security handler
(/Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5, AES-128 crypt filter), as
Acrobat's certificate security does. No password opens it: the file key is
in the recipient's PKCS#7 envelope, which only the recipient's private key
opens.

The envelope is a real CMS enveloped-data made by openssl for a throw-away
self-signed certificate (its key is not kept); the streams are encrypted
with the key the handler derives from it (SHA-1 of the seed, the envelope
and the permissions; per object as for AESV2).

Run from this folder: /usr/bin/python3 make-certificate-encrypted.py
(needs openssl and python3-cryptography)
"""
import hashlib
import os
import subprocess
import sys
import tempfile

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdffile import pdf_file  # noqa: E402

seed = os.urandom(20)
permissions = b"\xff\xff\xff\xff"
with tempfile.TemporaryDirectory() as tmp:
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{tmp}/key.pem",
                    "-out", f"{tmp}/cert.pem", "-days", "3650", "-subj", "/CN=test recipient"],
                   check=True, capture_output=True)
    with open(f"{tmp}/seed", "wb") as f:
        f.write(seed + permissions)
    envelope = subprocess.run(["openssl", "cms", "-encrypt", "-binary", "-outform", "DER", "-aes128",
                               "-in", f"{tmp}/seed", f"{tmp}/cert.pem"], check=True, capture_output=True).stdout

file_key = hashlib.sha1(seed + envelope).digest()[:16]


def encrypt(number, data):
    key = hashlib.md5(file_key + number.to_bytes(3, "little") + (0).to_bytes(2, "little") + b"sAlT").digest()
    iv = os.urandom(16)
    padder = padding.PKCS7(128).padder()
    padded = padder.update(data) + padder.finalize()
    encryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return iv + encryptor.update(padded) + encryptor.finalize()


objects = {
    1: b"<< /Type /Catalog /Pages 2 0 R >>",
    2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 80 80] /Contents 4 0 R "
       b"/Resources << /XObject << /Im1 5 0 R >> >> >>",
}
content = encrypt(4, b"q 80 0 0 80 0 0 cm /Im1 Do Q")
objects[4] = b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"
picture = encrypt(5, bytes(range(0, 256, 4)))
objects[5] = (b"<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
              b"/BitsPerComponent 8 /Length %d >>\nstream\n" % len(picture) + picture + b"\nendstream")
objects[6] = (b"<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /R 4 /Length 128 "
              b"/CF << /DefaultCryptFilter << /CFM /AESV2 /AuthEvent /DocOpen /Length 16 "
              b"/Recipients [<" + envelope.hex().encode() + b">] >> >> "
              b"/StmF /DefaultCryptFilter /StrF /DefaultCryptFilter >>")

document_id = os.urandom(16).hex().encode()
out = pdf_file(objects, b"%PDF-1.6\n%\xe2\xe3\xcf\xd3\n",
               b" /Encrypt 6 0 R /ID [<" + document_id + b"> <" + document_id + b">]")
with open("certificate-encrypted.pdf", "wb") as f:
    f.write(out)
