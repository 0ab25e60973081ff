#!/usr/bin/env bash
# Remakes the seeds: the TrueType fuzzer's seed fonts (made by its script)
# behind eight bytes of glyph ids, whole, truncated and bit-flipped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 - "$here/../ttf/seeds" "$here/seeds" <<'PY'
import os, sys
src, out = sys.argv[1], sys.argv[2]
for name in sorted(os.listdir(src)):
    font = open(os.path.join(src, name), "rb").read()
    if len(font) > 200000:
        continue
    stem = os.path.splitext(name)[0]
    head = bytes([0, 36, 0, 68, 0, 3, 0xFF, 0xFE])
    open(os.path.join(out, stem + ".bin"), "wb").write(head + font)
    open(os.path.join(out, stem + "-truncated.bin"), "wb").write(head + font[: len(font) // 3])
    flipped = bytearray(font)
    for i in range(12, len(flipped), 997):
        flipped[i] ^= 0x5A
    open(os.path.join(out, stem + "-flipped.bin"), "wb").write(head + bytes(flipped))
PY
