#!/usr/bin/env bash
# Remakes the seeds: the signature script's PKCS#7 files as they are,
# truncated and with bits flipped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/../../PDF/PdfPSEngine/tests/make_signature_fixtures.py" "$work"
/usr/bin/python3 - "$work" "$here/seeds" <<'PY'
import os, sys
work, out = sys.argv[1], sys.argv[2]
for name in sorted(os.listdir(work)):
    if not name.endswith(".p7s"):
        continue
    data = open(os.path.join(work, name), "rb").read()
    stem = name[:-4]
    open(os.path.join(out, stem + ".p7s"), "wb").write(data)
    open(os.path.join(out, stem + "-truncated.p7s"), "wb").write(data[: len(data) // 2])
    flipped = bytearray(data)
    for at in range(7, len(flipped), 151):
        flipped[at] ^= 0x10
    open(os.path.join(out, stem + "-flipped.p7s"), "wb").write(bytes(flipped))
PY
