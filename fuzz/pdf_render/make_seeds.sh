#!/usr/bin/env bash
# Remakes the seeds from the test fixtures: make_seeds.sh (with VK_PDF_JBIG2_TOOL
# set to a built pdf_jbig2_fixture, the image fixture holds a JBIG2 picture too).
# Fixtures truncated and with damaged cross-references, images claiming
# 10^9 pixels a side, shadings with deeply nested functions, and a content
# stream that warns once per byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/../../PDF/PdfPSEngine/tests/make_pdf_fixtures.py" "$work"
/usr/bin/python3 - "$work" "$here/seeds" <<'PY'
import os, re, sys, zlib
work, out = sys.argv[1], sys.argv[2]
for name in ("mixed.pdf", "shadings.pdf", "pikepdf_images.pdf", "drawing.pdf"):
    data = open(os.path.join(work, name), "rb").read()
    stem = name[:-4]
    open(os.path.join(out, stem + ".pdf"), "wb").write(data)
    open(os.path.join(out, stem + "-truncated.pdf"), "wb").write(data[: len(data) * 2 // 3])
    damaged = bytearray(data)
    at = damaged.rfind(b"startxref")
    if at > 0:
        damaged[at + 10:at + 14] = b"9999"
    xref = damaged.find(b"xref\n")
    if xref > 0:
        damaged[xref + 40:xref + 60] = b"x" * 20
    open(os.path.join(out, stem + "-xref-damaged.pdf"), "wb").write(bytes(damaged))

def pdf(objects, content, resources):
    objs = list(objects)
    objs.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
    c = len(objs)
    objs.append(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 200 200] /Resources << %s >> /Contents %d 0 R >>"
                % (c + 2, resources, c))
    objs.append(b"<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % (c + 1))
    objs.append(b"<< /Type /Catalog /Pages %d 0 R >>" % (c + 2))
    body = bytearray(b"%PDF-1.7\n")
    offs = []
    for i, o in enumerate(objs):
        offs.append(len(body))
        body += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
    x = len(body)
    body += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1) + b"".join(b"%010d 00000 n \n" % o for o in offs)
    body += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, len(objs), x)
    return bytes(body)

huge = zlib.compress(b"\x80" * 4096)
img = b"<< /Type /XObject /Subtype /Image /Width 1000000000 /Height 1000000000 /ColorSpace /DeviceRGB " \
      b"/BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n" % len(huge) + huge + b"\nendstream"
open(os.path.join(out, "image-1e9.pdf"), "wb").write(
    pdf([img], b"q 200 0 0 200 0 0 cm /Im Do Q", b"/XObject << /Im 1 0 R >>"))
wide = b"<< /Type /XObject /Subtype /Image /Width 1073741824 /Height 2 /ColorSpace /DeviceRGB " \
       b"/BitsPerComponent 8 /Length 6 >>\nstream\n\x01\x02\x03\x04\x05\x06\nendstream"
open(os.path.join(out, "image-row-over-2g.pdf"), "wb").write(
    pdf([wide], b"q 200 0 0 200 0 0 cm /Im Do Q", b"/XObject << /Im 1 0 R >>"))
short = b"<< /Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray " \
        b"/BitsPerComponent 8 /Length 100 >>\nstream\n" + b"\x40" * 100 + b"\nendstream"
open(os.path.join(out, "image-truncated.pdf"), "wb").write(
    pdf([short], b"q 200 0 0 200 0 0 cm /Im Do Q", b"/XObject << /Im 1 0 R >>"))
# Stitching functions nested 400 deep, each referring to the next.
objs = []
depth = 400
for i in range(depth):
    if i + 1 < depth:
        objs.append(b"<< /FunctionType 3 /Domain [0 1] /Functions [%d 0 R] /Bounds [] /Encode [0 1] >>" % (i + 2))
    else:
        objs.append(b"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >>")
objs.append(b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function 1 0 R >>")
open(os.path.join(out, "shading-deep-functions.pdf"), "wb").write(
    pdf(objs, b"/Sh sh", b"/Shading << /Sh %d 0 R >>" % (depth + 1)))
# A function that refers to itself.
loop = [b"<< /FunctionType 3 /Domain [0 1] /Functions [1 0 R] /Bounds [] /Encode [0 1] >>",
        b"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [100 100 0 100 100 90] /Function 1 0 R >>"]
open(os.path.join(out, "shading-function-loop.pdf"), "wb").write(pdf(loop, b"/Sh sh", b"/Shading << /Sh 2 0 R >>"))
# A hex string of 16 MiB of characters that are no hex digits: one warning
# per byte, which must cost next to nothing.
junk = zlib.compress(b"<" + b"z" * (16 << 20), 9)
form = b"<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Filter /FlateDecode /Length %d >>\nstream\n" \
       % len(junk) + junk + b"\nendstream"
open(os.path.join(out, "hex-string-warnings.pdf"), "wb").write(pdf([form], b"/Fm Do", b"/XObject << /Fm 1 0 R >>"))
PY
