#!/usr/bin/env python3
"""Seeds of the signature fuzzer: a one-page PDF with a detached PKCS#7
signature (python3-cryptography, a throw-away self-signed key) over its
ByteRange, and copies with the Contents and the ByteRange altered: changed
digits, odd length, not DER, a range past the end, overlapping ranges, a
signature field without a widget; a signed byte changed, and an incremental
update after signing. Usage: make_seeds.py OUTDIR"""
import datetime
import os
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.hazmat.primitives.serialization import pkcs7
from cryptography.x509.oid import NameOID

OUT = sys.argv[1]
os.makedirs(OUT, exist_ok=True)
key = rsa.generate_private_key(public_exponent=65537, key_size=1024)
name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Seed Signer")])
now = datetime.datetime(2024, 1, 1)
cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
        .serial_number(7).not_valid_before(now).not_valid_after(now + datetime.timedelta(days=3650))
        .sign(key, hashes.SHA256()))
HOLE = 2 * 2048


def build(widget=True):
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /SigFlags 3 >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] %s>>" % (b"/Annots [4 0 R] " if widget else b""),
        (b"<< /FT /Sig /T (Sig1) /V 5 0 R " + (b"/Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R " if widget
                                               else b"") + b">>"),
        b"<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
        b"/ByteRange [0000000000 0000000000 0000000000 0000000000] /Contents <" + b"0" * HOLE + b"> >>",
    ]
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (i, body)
    xref = len(out)
    out += b"xref\n0 6\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
    start = out.index(b"/Contents <") + len(b"/Contents ")
    end = start + HOLE + 2
    ranges = b"[%010d %010d %010d %010d]" % (0, start, end, len(out) - end)
    at = out.index(b"/ByteRange [") + len(b"/ByteRange ")
    out[at:at + len(ranges)] = ranges
    signed = bytes(out[:start] + out[end:])
    der = (pkcs7.PKCS7SignatureBuilder().set_data(signed).add_signer(cert, key, hashes.SHA256())
           .sign(serialization.Encoding.DER, [pkcs7.PKCS7Options.DetachedSignature, pkcs7.PKCS7Options.Binary]))
    hexed = der.hex().encode().ljust(HOLE, b"0")
    out[start + 1:start + 1 + HOLE] = hexed
    return bytes(out), start, at


def save(name, data):
    open(os.path.join(OUT, name), "wb").write(data)


good, start, at = build()
save("signed.pdf", good)
b = bytearray(good)
b[start + 200] = ord("f") if b[start + 200] != ord("f") else ord("e")
save("contents-changed.pdf", bytes(b))
b = bytearray(good)
b[start + 1:start + 9] = b"DEADBEEF"
save("contents-not-der.pdf", bytes(b))
b = bytearray(good)
b[start + HOLE] = ord(">")
b[start + HOLE + 1] = ord(" ")
save("contents-odd.pdf", bytes(b))
b = bytearray(good)
b[at + 34:at + 44] = b"9999999999"
save("range-past-end.pdf", bytes(b))
b = bytearray(good)
b[at + 23:at + 33] = b"%010d" % 10
save("range-overlap.pdf", bytes(b))
save("no-widget.pdf", build(widget=False)[0])
b = bytearray(good)
b[7] = ord("6")
save("signed-byte-changed.pdf", bytes(b))
# An update after signing: a new page object and its cross-reference section.
xref = good.rindex(b"startxref")
prev = int(good[xref + 10:].split()[0])
update = bytearray(good)
offset = len(update)
update += b"3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R] >>\nendobj\n"
section = len(update)
update += b"xref\n3 1\n%010d 00000 n \ntrailer\n<< /Size 6 /Root 1 0 R /Prev %d >>\n" % (offset, prev)
update += b"startxref\n%d\n%%%%EOF\n" % section
save("updated-after.pdf", bytes(update))
