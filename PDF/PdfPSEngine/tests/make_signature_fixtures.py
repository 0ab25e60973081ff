#!/usr/bin/env python3
"""Detached PKCS#7 signatures over one data file, for the signature check:
certificates from `openssl req` (self-signed with and without key usage, one
whose key usage forbids signing, RSA 4096, a two-level chain; the expired one
from python3-cryptography, as `openssl req` cannot back-date), signatures
from python3-cryptography (SHA-256 and SHA-1, one without its certificates).
For each signer certificate NAME.expect holds what `openssl x509` reads:
serial, SHA-1 fingerprint, subject and issuer (one-line form), validity in
seconds since 1970 and key bits. Usage: make_signature_fixtures.py OUTDIR"""
import datetime
import os
import re
import subprocess
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.hazmat.primitives.serialization import pkcs7
from cryptography.x509.oid import NameOID

OUT = sys.argv[1]
STAMP = os.path.join(OUT, "stamp-6")
if os.path.exists(STAMP):
    sys.exit(0)
os.makedirs(OUT, exist_ok=True)


def path(name):
    return os.path.join(OUT, name)


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def req(name, bits=2048, ext=None, ca=None):
    key, crt = path(name + ".key"), path(name + ".crt")
    subj = "/C=DE/O=Vk Test/CN=%s" % name
    if ca is None:
        cmd = ["openssl", "req", "-x509", "-newkey", "rsa:%d" % bits, "-nodes", "-keyout", key, "-out", crt,
               "-days", "3650", "-subj", subj]
        for e in ext or []:
            cmd += ["-addext", e]
        run(*cmd)
    else:
        csr = path(name + ".csr")
        run("openssl", "req", "-new", "-newkey", "rsa:%d" % bits, "-nodes", "-keyout", key, "-out", csr, "-subj", subj)
        extfile = path(name + ".ext")
        open(extfile, "w").write("keyUsage=digitalSignature,nonRepudiation\n")
        run("openssl", "x509", "-req", "-in", csr, "-CA", path(ca + ".crt"), "-CAkey", path(ca + ".key"),
            "-CAcreateserial", "-out", crt, "-days", "3650", "-extfile", extfile)
    return name


def expired(name):
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    subject = x509.Name([x509.NameAttribute(NameOID.COUNTRY_NAME, "DE"),
                         x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Vk Test"),
                         x509.NameAttribute(NameOID.COMMON_NAME, name)])
    cert = (x509.CertificateBuilder().subject_name(subject).issuer_name(subject).public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(datetime.datetime(2001, 1, 1)).not_valid_after(datetime.datetime(2002, 1, 1))
            .add_extension(x509.KeyUsage(True, True, False, False, False, False, False, False, False), critical=True)
            .sign(key, hashes.SHA256()))
    open(path(name + ".crt"), "wb").write(cert.public_bytes(serialization.Encoding.PEM))
    open(path(name + ".key"), "wb").write(key.private_bytes(serialization.Encoding.PEM,
                                                            serialization.PrivateFormat.PKCS8,
                                                            serialization.NoEncryption()))
    return name


def hostile_certificates():
    """A self-signed certificate whose names are 1,000 units of 64 letters
    (a 64 KB distinguished name), and a 1024-bit one to sign 10,000 times."""
    for name, units, bits in (("bigname", 1000, 2048), ("small", 0, 1024)):
        key = rsa.generate_private_key(public_exponent=65537, key_size=bits)
        attrs = [x509.NameAttribute(NameOID.ORGANIZATIONAL_UNIT_NAME, "%04d" % i + "u" * 60) for i in range(units)]
        subject = x509.Name(attrs + [x509.NameAttribute(NameOID.COMMON_NAME, name)])
        cert = (x509.CertificateBuilder().subject_name(subject).issuer_name(subject).public_key(key.public_key())
                .serial_number(x509.random_serial_number())
                .not_valid_before(datetime.datetime(2020, 1, 1)).not_valid_after(datetime.datetime(2090, 1, 1))
                .add_extension(x509.KeyUsage(True, False, False, False, False, False, False, False, False),
                               critical=True)
                .sign(key, hashes.SHA256()))
        open(path(name + ".crt"), "wb").write(cert.public_bytes(serialization.Encoding.PEM))
        open(path(name + ".key"), "wb").write(key.private_bytes(serialization.Encoding.PEM,
                                                                serialization.PrivateFormat.PKCS8,
                                                                serialization.NoEncryption()))


def epoch(text):
    return int(datetime.datetime.strptime(text, "%b %d %H:%M:%S %Y GMT")
               .replace(tzinfo=datetime.timezone.utc).timestamp())


def expect(name):
    out = run("openssl", "x509", "-in", path(name + ".crt"), "-noout", "-serial", "-fingerprint", "-sha1", "-dates",
              "-subject", "-issuer", "-nameopt", "compat", "-text")
    out = out.replace("\\\n", "")  # long serials come wrapped
    fields = dict(re.findall(r"^(serial|[Ss][Hh][Aa]1 Fingerprint|notBefore|notAfter|subject|issuer)=(.*)$", out, re.M))
    bits = re.search(r"Public-Key: \((\d+) bit\)", out).group(1)
    with open(path(name + ".expect"), "w") as f:
        f.write("serial %s\n" % fields["serial"].lower())
        f.write("fingerprint %s\n" % next(v for k, v in fields.items() if k.lower() == "sha1 fingerprint").replace(":", "").lower())
        f.write("subject %s\n" % fields["subject"])
        f.write("issuer %s\n" % fields["issuer"])
        f.write("from %d\n" % epoch(fields["notBefore"]))
        f.write("to %d\n" % epoch(fields["notAfter"]))
        f.write("bits %s\n" % bits)


DATA = b"The signed bytes of a document.\n" * 100
open(path("data.bin"), "wb").write(DATA)


SIGNERS = {}


def signer_of(name):
    """The certificate and key of a signer, loaded once: loading checks the
    key, which costs more than a signature."""
    if name not in SIGNERS:
        SIGNERS[name] = (x509.load_pem_x509_certificate(open(path(name + ".crt"), "rb").read()),
                         serialization.load_pem_private_key(open(path(name + ".key"), "rb").read(), None))
    return SIGNERS[name]


def sign(out, signer, digest=hashes.SHA256(), extra=(), options=()):
    cert, key = signer_of(signer)
    builder = pkcs7.PKCS7SignatureBuilder().set_data(DATA).add_signer(cert, key, digest)
    for e in extra:
        builder = builder.add_certificate(x509.load_pem_x509_certificate(open(path(e + ".crt"), "rb").read()))
    der = builder.sign(serialization.Encoding.DER, [pkcs7.PKCS7Options.DetachedSignature, pkcs7.PKCS7Options.Binary,
                                                    *options])
    open(path(out + ".p7s"), "wb").write(der)


for name in (req("selfsigned", ext=["keyUsage=digitalSignature,nonRepudiation"]), req("nokeyusage"),
             req("nosigning", ext=["keyUsage=keyEncipherment"]),
             req("rsa4096", bits=4096, ext=["keyUsage=digitalSignature"]), req("root"),
             req("leaf", ca="root"), expired("expired")):
    expect(name)

sign("selfsigned-sha256", "selfsigned")
sign("selfsigned-sha1", "selfsigned", digest=hashes.SHA1())
sign("nokeyusage", "nokeyusage")
sign("nosigning", "nosigning")
sign("rsa4096", "rsa4096")
sign("chain", "leaf", extra=["root"])
sign("expired", "expired")
sign("nocerts", "selfsigned", options=[pkcs7.PKCS7Options.NoCerts])
def signed_pdf(out, signer, digest=hashes.SHA256(), extra=(), tamper=False, partial=False):
    """A pikepdf-written page with one signature field, signed over its
    ByteRange the way PDF signers do: placeholders first, then the numbers
    and the DER signature written into them in place."""
    import pikepdf
    from pikepdf import Array, Dictionary, Name, String
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(200, 200))
    page = pdf.pages[0]
    font = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica)
    page.obj.Resources = Dictionary(Font=Dictionary(F1=font))
    page.obj.Contents = pdf.make_stream(b"BT /F1 12 Tf 20 100 Td (Hello signed page) Tj ET")
    sig = pdf.make_indirect(Dictionary(Type=Name.Sig, Filter=Name("/Adobe.PPKLite"),
                                       SubFilter=Name("/adbe.pkcs7.detached"),
                                       ByteRange=Array([0, 1111111111, 2222222222, 3333333333]),
                                       Contents=String(b"\0" * 8192)))
    field = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, FT=Name.Sig, T=String("Signature1"),
                                         Rect=[0, 0, 0, 0], F=132, V=sig, P=page.obj))
    page.obj.Annots = Array([field])
    pdf.Root.AcroForm = Dictionary(Fields=Array([field]), SigFlags=3)
    raw = path(out + ".unsigned.pdf")
    pdf.save(raw, compress_streams=False, object_stream_mode=pikepdf.ObjectStreamMode.disable)
    data = bytearray(open(raw, "rb").read())
    start = data.index(b"/Contents <") + len(b"/Contents ")
    end = data.index(b">", start) + 1
    # partial: the hole also leaves out the key before the string.
    ranges = [0, start - 10 if partial else start, end, len(data) - end]
    placeholder = b"[ 0 1111111111 2222222222 3333333333 ]"
    at = data.index(placeholder)
    data[at:at + len(placeholder)] = ("[ %d %d %d %d ]" % tuple(ranges)).encode().ljust(len(placeholder))
    signed = bytes(data[:ranges[1]] + data[end:])
    cert, key = signer_of(signer)
    builder = pkcs7.PKCS7SignatureBuilder().set_data(signed).add_signer(cert, key, digest)
    for e in extra:
        builder = builder.add_certificate(x509.load_pem_x509_certificate(open(path(e + ".crt"), "rb").read()))
    der = builder.sign(serialization.Encoding.DER, [pkcs7.PKCS7Options.DetachedSignature, pkcs7.PKCS7Options.Binary])
    hexed = der.hex().encode().ljust(end - start - 2, b"0")
    data[start + 1:end - 1] = hexed
    if tamper:
        at = data.index(b"Hello signed page")
        data[at] = ord("J")
    open(path(out + ".pdf"), "wb").write(bytes(data))
    os.remove(raw)


signed_pdf("signed-selfsigned", "selfsigned")
signed_pdf("signed-sha1", "selfsigned", digest=hashes.SHA1())
signed_pdf("signed-chain", "leaf", extra=["root"])
signed_pdf("signed-expired", "expired")
signed_pdf("signed-tampered", "selfsigned", tamper=True)
signed_pdf("signed-partial", "selfsigned", partial=True)

hostile_certificates()
sign("bigname", "bigname")

def der_length(n):
    if n < 0x80:
        return bytes([n])
    body = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(body)]) + body


def der_element(data, at):
    """(tag, header length, content length) of the DER element at `at`."""
    first = data[at + 1]
    if first < 0x80:
        return data[at], 2, first
    count = first & 0x7F
    return data[at], 2 + count, int.from_bytes(data[at + 2:at + 2 + count], "big")


def big_serial_certificate(name, serial_bytes):
    """A self-signed certificate whose serial number is serial_bytes long:
    python3-cryptography refuses serials over 20 bytes, so its certificate's
    DER is rewritten here (serial replaced, TBS signed again with the key)."""
    from cryptography.hazmat.primitives.asymmetric import padding
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, name)])
    cert = (x509.CertificateBuilder().subject_name(subject).issuer_name(subject).public_key(key.public_key())
            .serial_number(1).not_valid_before(datetime.datetime(2020, 1, 1))
            .not_valid_after(datetime.datetime(2090, 1, 1))
            .add_extension(x509.KeyUsage(True, False, False, False, False, False, False, False, False), critical=True)
            .sign(key, hashes.SHA256()))
    der = cert.public_bytes(serialization.Encoding.DER)
    _, head, _ = der_element(der, 0)
    tbs_at = head
    _, tbs_head, tbs_len = der_element(der, tbs_at)
    tbs = der[tbs_at:tbs_at + tbs_head + tbs_len]
    rest = der[tbs_at + tbs_head + tbs_len:]  # signature algorithm, then the signature
    at = tbs_head
    if tbs[at] == 0xA0:  # [0] version
        _, h, n = der_element(tbs, at)
        at += h + n
    _, h, n = der_element(tbs, at)
    assert tbs[at] == 0x02
    serial = bytes([0x5A]) + bytes((i * 37 + 11) & 0xFF for i in range(1, serial_bytes))
    body = tbs[tbs_head:at] + b"\x02" + der_length(len(serial)) + serial + tbs[at + h + n:]
    new_tbs = b"\x30" + der_length(len(body)) + body
    _, h, n = der_element(rest, 0)
    algorithm = rest[:h + n]
    signature = key.sign(new_tbs, padding.PKCS1v15(), hashes.SHA256())
    bits = b"\x03" + der_length(len(signature) + 1) + b"\x00" + signature
    body = new_tbs + algorithm + bits
    open(path(name + ".der"), "wb").write(b"\x30" + der_length(len(body)) + body)
    run("openssl", "x509", "-inform", "DER", "-in", path(name + ".der"), "-out", path(name + ".crt"))
    open(path(name + ".key"), "wb").write(key.private_bytes(serialization.Encoding.PEM,
                                                            serialization.PrivateFormat.PKCS8,
                                                            serialization.NoEncryption()))
    expect(name)
    # openssl signs with it (python3-cryptography would not load it).
    run("openssl", "smime", "-sign", "-binary", "-md", "sha256", "-in", path("data.bin"), "-signer",
        path(name + ".crt"), "-inkey", path(name + ".key"), "-outform", "DER", "-out", path(name + ".p7s"))


big_serial_certificate("bigserial", 8192)


def many_signers(name, signer, count):
    """Signed data whose certificate and signer info are those of one
    signature, each repeated count times: what count add_signer calls write,
    without count certificate loads and signatures."""
    cert, key = signer_of(signer)
    one = pkcs7.PKCS7SignatureBuilder().set_data(DATA).add_signer(cert, key, hashes.SHA256()).sign(
        serialization.Encoding.DER, [pkcs7.PKCS7Options.DetachedSignature, pkcs7.PKCS7Options.Binary])

    def children(data, at):
        tag, head, length = der_element(data, at)
        items, pos = [], at + head
        while pos < at + head + length:
            _, h, n = der_element(data, pos)
            items.append(data[pos:pos + h + n])
            pos += h + n
        return tag, items

    def wrap(tag, body):
        return bytes([tag]) + der_length(len(body)) + body

    _, (oid, explicit) = children(one, 0)
    _, (signed,) = children(explicit, 0)
    _, parts = children(signed, 0)
    body = b""
    for i, part in enumerate(parts):
        # The certificates ([0]) and the signer infos (the last set).
        if part[0] == 0xA0 or (part[0] == 0x31 and i == len(parts) - 1):
            tag, items = children(part, 0)
            assert len(items) == 1
            part = wrap(tag, items[0] * count)
        body += part
    open(path(name + ".p7s"), "wb").write(wrap(0x30, oid + wrap(0xA0, wrap(0x30, body))))


many_signers("manysigners", "small", 10000)

# Signed data with certificates and no signer at all.
run("openssl", "crl2pkcs7", "-nocrl", "-certfile", path("selfsigned.crt"), "-outform", "DER", "-out",
    path("nosigners.p7s"))
open(STAMP, "w").close()
