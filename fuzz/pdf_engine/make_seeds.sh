#!/usr/bin/env bash
# Remakes the seeds from the engine fixtures: small fixtures as they are, qdf
# copies with damaged cross-reference offsets, and truncations at ten places.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/../../scripts/fixtures/make_pdfengine_fixtures.py" "$work"
rm -f "$here"/seeds/*
for name in geometry inherited info type3 type3huge grey4 indexed20 kidsloop brokenxref hugepage serif_named bomb; do
  cp "$work/$name.pdf" "$here/seeds/$name.pdf"
done
qpdf --qdf --object-streams=disable "$work/geometry.pdf" "$work/geometry-qdf.pdf"
qpdf --allow-weak-crypto --encrypt "" owner 40 -- "$work/info.pdf" "$here/seeds/info-rc4.pdf"
/usr/bin/python3 - "$here/seeds/damaged_stream.pdf" <<'PY'
import sys, zlib
# A content stream that paints, then runs into an invalid deflate block.
c = zlib.compressobj(9)
packed = c.compress(b"1 0 0 rg 0 0 200 100 re f\n") + c.flush(zlib.Z_FULL_FLUSH) + b"\x07" + b"\xff" * 7
objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(packed) + packed + b"\nendstream"]
pdf, offsets = b"%PDF-1.4\n", []
for i, o in enumerate(objs):
    offsets.append(len(pdf))
    pdf += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
xref = len(pdf)
pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1) + b"".join(b"%010d 00000 n \n" % o for o in offsets)
pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
open(sys.argv[1], "wb").write(pdf)
PY
/usr/bin/python3 - "$work/geometry-qdf.pdf" "$here/seeds" <<'PY'
import os, re, sys
data = open(sys.argv[1], "rb").read()
out = sys.argv[2]
# Cross-reference offsets moved by a few bytes, and one pointing past the end.
damaged = bytearray(data)
xref = damaged.rfind(b"\nxref\n")
for m in list(re.finditer(rb"(\d{10}) 00000 n", bytes(damaged[xref:])))[1:6]:
    at = xref + m.start(1)
    value = int(m.group(1)) + 7
    damaged[at:at + 10] = b"%010d" % value
open(os.path.join(out, "geometry-qdf-offsets.pdf"), "wb").write(bytes(damaged))
far = bytearray(data)
m = list(re.finditer(rb"(\d{10}) 00000 n", bytes(far[xref:])))[2]
far[xref + m.start(1):xref + m.start(1) + 10] = b"9999999999"
open(os.path.join(out, "geometry-qdf-past-end.pdf"), "wb").write(bytes(far))
for i in range(1, 11):
    open(os.path.join(out, "geometry-qdf-cut%02d.pdf" % i), "wb").write(data[: len(data) * i // 11])
PY
