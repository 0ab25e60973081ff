#!/usr/bin/env python3
"""A one-page PDF (pikepdf) signed COUNT times, each signature added by an
incremental save (new objects, a rewritten AcroForm, an xref section with
/Prev) and signed over its own revision's ByteRange with a detached PKCS#7
(python3-cryptography), as signing tools do.
Usage: make_signed_revisions.py OUT.pdf COUNT"""
import datetime
import re
import sys

import pikepdf
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.hazmat.primitives.serialization import pkcs7
from cryptography.x509.oid import NameOID

PLACEHOLDER = 8192  # hexadecimal digits kept for each signature


def certificate():
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "bench signer")])
    cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
            .serial_number(x509.random_serial_number()).not_valid_before(datetime.datetime(2020, 1, 1))
            .not_valid_after(datetime.datetime(2090, 1, 1))
            .add_extension(x509.KeyUsage(True, False, False, False, False, False, False, False, False), critical=True)
            .sign(key, hashes.SHA256()))
    return cert, key


def base(path):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(200, 200))
    page = pdf.pages[0]
    page.obj.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica)))
    page.obj.Contents = pdf.make_stream(b"BT /F1 12 Tf 20 100 Td (Signed many times) Tj ET")
    pdf.Root.AcroForm = pdf.make_indirect(pikepdf.Dictionary(Fields=pikepdf.Array(), SigFlags=3))
    pdf.save(path, compress_streams=False, object_stream_mode=pikepdf.ObjectStreamMode.disable)
    with pikepdf.open(path) as check:
        return check.Root.AcroForm.objgen[0], check.pages[0].objgen[0], check.Root.objgen[0]


def main(out, count):
    acroform, page, root = base(out)
    data = bytearray(open(out, "rb").read())
    size = int(re.findall(rb"/Size (\d+)", data)[-1])
    cert, key = certificate()
    fields = []
    for i in range(count):
        prev = int(re.findall(rb"startxref\s+(\d+)", data)[-1])
        sig, widget = size, size + 1
        size += 2
        fields.append(widget)
        offsets = {}
        chunk = bytearray(b"\n")

        def obj(num, body):
            offsets[num] = len(data) + len(chunk)
            chunk.extend(b"%d 0 obj\n%s\nendobj\n" % (num, body))

        obj(sig, b"<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
                 b"/ByteRange [0 0000000000 0000000000 0000000000] /Contents <" + b"0" * PLACEHOLDER + b"> >>")
        obj(widget, b"<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature%d) /Rect [0 0 0 0] /F 132 "
                    b"/V %d 0 R /P %d 0 R >>" % (i + 1, sig, page))
        obj(acroform, b"<< /Fields [%s] /SigFlags 3 >>" % b" ".join(b"%d 0 R" % f for f in fields))
        xref = len(data) + len(chunk)
        chunk.extend(b"xref\n%d 1\n%010d 00000 n \n%d 2\n%010d 00000 n \n%010d 00000 n \n"
                     % (acroform, offsets[acroform], sig, offsets[sig], offsets[widget]))
        chunk.extend(b"trailer\n<< /Size %d /Root %d 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (size, root, prev, xref))
        at = len(data)
        data.extend(chunk)
        start = data.index(b"/Contents <", at) + len(b"/Contents ")
        end = start + PLACEHOLDER + 2
        ranges = b"[0 %010d %010d %010d]" % (start, end, len(data) - end)
        placeholder = data.index(b"[0 0000000000 0000000000 0000000000]", at)
        data[placeholder:placeholder + len(ranges)] = ranges
        signed = bytes(data[:start] + data[end:])
        der = (pkcs7.PKCS7SignatureBuilder().set_data(signed).add_signer(cert, key, hashes.SHA256())
               .sign(serialization.Encoding.DER, [pkcs7.PKCS7Options.DetachedSignature, pkcs7.PKCS7Options.Binary]))
        hexed = der.hex().encode()
        assert len(hexed) <= PLACEHOLDER
        data[start + 1:start + 1 + len(hexed)] = hexed
    open(out, "wb").write(bytes(data))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
