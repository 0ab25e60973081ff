#!/usr/bin/env bash
# Remakes the seeds from one small picture with a built vkdoc: make_seeds.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vkdoc="$1/bin/vkdoc"
python3 - "$here/seeds/tiny.png" <<'PY'
import struct, sys, zlib
w, h = 8, 6
rows = b"".join(b"\0" + b"".join(bytes(((x * 30) % 256, (y * 40) % 256, 128)) for x in range(w)) for y in range(h))
def chunk(k, d): return struct.pack(">I", len(d)) + k + d + struct.pack(">I", zlib.crc32(k + d) & 0xFFFFFFFF)
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                              chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
for ext in jpg tif bmp gif; do "$vkdoc" convert "$here/seeds/tiny.png" -o "$here/seeds/tiny.$ext"; done
