#!/usr/bin/env python3
"""Fixtures of the signing tests: a self-signed certificate with key usage
(`openssl req -x509`) exported as PKCS#12 with the password given, two
small PDFs written here and rewritten by qpdf (plain.pdf: two pages of text;
twofields.pdf: signature fields DigitalSignature and DigitalSignature1 on
page 1), poppler-signed.pdf (plain.pdf signed by `pdfsig -add-signature`
over an NSS database), and signer.expect with what `openssl x509 -noout -text` says of the
certificate; bmp.p12, a certificate whose common name is a BMPString
(python3-cryptography), and bmp.expect with its subject in UTF-8;
legacy-rc2.p12 and legacy-3des.p12, the signer exported as older tools
write PKCS#12 (RC2-40 certificate bags, or 3DES for both bags). Usage:
make_signing_fixtures.py OUTDIR PASSWORD"""
import calendar
import os
import re
import shutil
import subprocess
import sys
import time

OUT, PASSWORD = sys.argv[1], sys.argv[2]
STAMP = os.path.join(OUT, "stamp-4")
if os.path.exists(STAMP):
    sys.exit(0)
os.makedirs(OUT, exist_ok=True)


def path(name):
    return os.path.join(OUT, name)


def run(*cmd):
    # No tool may wait for a terminal.
    return subprocess.run(cmd, check=True, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                          timeout=120).stdout


run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("signer.key"), "-out",
    path("signer.crt"), "-days", "3650", "-subj", "/C=DE/O=Vk Test/OU=Signing/CN=Vk Signer",
    "-addext", "keyUsage=critical,digitalSignature,nonRepudiation")
run("openssl", "pkcs12", "-export", "-inkey", path("signer.key"), "-in", path("signer.crt"), "-out",
    path("signer.p12"), "-passout", "pass:" + PASSWORD, "-name", "Vk Signer")

run("openssl", "pkcs12", "-export", "-legacy", "-inkey", path("signer.key"), "-in", path("signer.crt"), "-out",
    path("legacy-rc2.p12"), "-passout", "pass:" + PASSWORD, "-name", "Vk Signer")
run("openssl", "pkcs12", "-export", "-certpbe", "PBE-SHA1-3DES", "-keypbe", "PBE-SHA1-3DES", "-macalg", "sha1",
    "-inkey", path("signer.key"), "-in", path("signer.crt"), "-out", path("legacy-3des.p12"),
    "-passout", "pass:" + PASSWORD, "-name", "Vk Signer")

text = run("openssl", "x509", "-in", path("signer.crt"), "-noout", "-text", "-nameopt", "compat")
serial = run("openssl", "x509", "-in", path("signer.crt"), "-noout", "-serial").strip().split("=")[1].lower()
bits = re.search(r"Public-Key: \((\d+) bit\)", text).group(1)


def when(label):
    stamp = re.search(label + r"\s*:\s*(.+)", text).group(1).strip()
    return calendar.timegm(time.strptime(stamp, "%b %d %H:%M:%S %Y GMT"))


subject = run("openssl", "x509", "-in", path("signer.crt"), "-noout", "-subject", "-nameopt", "compat")
issuer = run("openssl", "x509", "-in", path("signer.crt"), "-noout", "-issuer", "-nameopt", "compat")
with open(path("signer.expect"), "w") as f:
    f.write("serial %s\nbits %s\nnotBefore %d\nnotAfter %d\n" % (serial, bits, when("Not Before"), when("Not After")))
    f.write("subject %s\nissuer %s\n" % (subject.split("=", 1)[1].strip(), issuer.split("=", 1)[1].strip()))

# A subject whose common name is UTF-16 (BMPString): its one-line form
# holds \x00 escapes.
from cryptography import x509  # noqa: E402
from cryptography.hazmat.primitives import hashes, serialization  # noqa: E402
from cryptography.hazmat.primitives.asymmetric import rsa  # noqa: E402
from cryptography.x509.name import _ASN1Type  # noqa: E402
from cryptography.x509.oid import NameOID  # noqa: E402
import datetime  # noqa: E402

BMP_NAME = "Vk \u041f\u043e\u0434\u043f\u0438\u0441\u044c"
key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
name = x509.Name([x509.NameAttribute(NameOID.COUNTRY_NAME, "DE"),
                  x509.NameAttribute(NameOID.COMMON_NAME, BMP_NAME, _type=_ASN1Type.BMPString)])
now = datetime.datetime(2026, 1, 1)
cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
        .serial_number(x509.random_serial_number()).not_valid_before(now)
        .not_valid_after(now + datetime.timedelta(days=3650))
        .add_extension(x509.KeyUsage(True, True, False, False, False, False, False, False, False), critical=True)
        .sign(key, hashes.SHA256()))
open(path("bmp.key"), "wb").write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                                     serialization.NoEncryption()))
open(path("bmp.crt"), "wb").write(cert.public_bytes(serialization.Encoding.PEM))
run("openssl", "pkcs12", "-export", "-inkey", path("bmp.key"), "-in", path("bmp.crt"), "-out", path("bmp.p12"),
    "-passout", "pass:" + PASSWORD, "-name", "Vk BMP")
with open(path("bmp.expect"), "w", encoding="utf-8") as f:
    f.write("subject /C=DE/CN=%s\n" % BMP_NAME)


def write_pdf(name, objects, rewrite=True):
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (i, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for o in offsets:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    if not rewrite:
        open(path(name), "wb").write(bytes(out))
        return
    raw = path(name + ".raw")
    open(raw, "wb").write(bytes(out))
    run("qpdf", raw, path(name))
    os.remove(raw)


def content(words):
    s = b"BT /F1 18 Tf 72 720 Td (%s) Tj ET" % words
    return b"<< /Length %d >>\nstream\n%s\nendstream" % (len(s), s)


font = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
write_pdf("plain.pdf", [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 6 0 R >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 7 0 R >>",
    font, content(b"First page to sign"), content(b"Second page"),
])
write_pdf("twofields.pdf", [
    b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R] /SigFlags 0 >> >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
    b"/Contents 7 0 R /Annots [5 0 R 6 0 R] >>",
    font,
    b"<< /Type /Annot /Subtype /Widget /FT /Sig /T (DigitalSignature) /Rect [72 600 272 650] /F 4 /P 3 0 R >>",
    b"<< /Type /Annot /Subtype /Widget /FT /Sig /T (DigitalSignature1) /Rect [72 500 272 550] /F 4 /P 3 0 R >>",
    content(b"Two empty signature fields"),
])
# Contents: page 1 with text, URI links (one of zero size), a link to page
# 3, a note, a square with its appearance
# and a text field; page 2 a kid that is a number; page 3
# with a URI link; an outline of two entries.
write_pdf("contents.pdf", [
    b"<< /Type /Catalog /Pages 2 0 R /Outlines 12 0 R /AcroForm << /Fields [10 0 R] >> >>",
    b"<< /Type /Pages /Kids [3 0 R 15 0 R 4 0 R] /Count 3 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
    b"/Contents 6 0 R /Annots [7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 16 0 R] >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
    b"/Contents 17 0 R /Annots [18 0 R] >>",
    font, content(b"Contents of page one"),
    b"<< /Type /Annot /Subtype /Link /Rect [72 700 200 720] /Border [0 0 0] "
    b"/A << /S /URI /URI (https://example.org/one) >> >>",
    b"<< /Type /Annot /Subtype /Link /Rect [0 0 0 0] /A << /S /URI /URI (https://example.org/zero) >> >>",
    b"<< /Type /Annot /Subtype /Link /Rect [72 650 200 670] /Dest [4 0 R /XYZ 0 792 0] >>",
    b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (Ada) /Rect [72 500 272 530] /F 4 /P 3 0 R "
    b"/DA (/Helv 12 Tf 0 g) >>",
    b"<< /Type /Annot /Subtype /Text /Rect [400 700 420 720] /Contents (A note) /Name /Comment >>",
    b"<< /Type /Outlines /First 13 0 R /Last 14 0 R /Count 2 >>",
    b"<< /Title (Start) /Parent 12 0 R /Next 14 0 R /Dest [3 0 R /XYZ 0 792 0] >>",
    b"<< /Title (End) /Parent 12 0 R /Prev 13 0 R /Dest [4 0 R /XYZ 0 792 0] >>",
    b"42",
    b"<< /Type /Annot /Subtype /Square /Rect [300 300 400 400] /C [1 0 0] /Contents (Box) /AP << /N 19 0 R >> >>",
    content(b"Contents of page three"),
    b"<< /Type /Annot /Subtype /Link /Rect [72 100 300 130] /A << /S /URI /URI (https://example.org/three) >> >>",
    b"<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length 27 >>\nstream\n1 0 0 RG 2 w 1 1 98 98 re S\nendstream",
])
# Three pages whose middle one cannot be loaded: its page-tree node counts
# one page but has no kids (written as it is: qpdf would mend the tree).
write_pdf("middle-broken.pdf", [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >> "
    b"/Contents 7 0 R /Annots [9 0 R] >>",
    b"<< /Type /Pages /Parent 2 0 R /Kids [] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >> "
    b"/Contents 8 0 R /Annots [10 0 R] >>",
    font, content(b"Before"), content(b"After"),
    b"<< /Type /Annot /Subtype /Link /Rect [72 700 200 720] /A << /S /URI /URI (https://example.org/before) >> >>",
    b"<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] /A << /S /URI /URI (https://example.org/after) >> >>",
], rewrite=False)
# The same plain file signed by poppler from an NSS database filled from the
# PKCS#12 (when libnss3-tools is installed).
nss = path("nss")
shutil.rmtree(nss, ignore_errors=True)
os.makedirs(nss)
try:
    run("certutil", "-N", "-d", "sql:" + nss, "--empty-password")
    run("pk12util", "-i", path("signer.p12"), "-d", "sql:" + nss, "-W", PASSWORD)
    run("pdfsig", "-add-signature", "-nssdir", "sql:" + nss, "-nick", "Vk Signer",
        "-new-signature-field-name", "PopplerSignature", path("plain.pdf"), path("poppler-signed.pdf"))
except (OSError, subprocess.CalledProcessError, subprocess.TimeoutExpired):
    pass
open(STAMP, "w").write("ok\n")
