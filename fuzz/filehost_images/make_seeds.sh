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
# Plain grey pages, the kind read with one whole-stream inflate: 8-bit and
# 1-bit, every row filter, the stream over several chunks, a resolution.
python3 - "$here/seeds" <<'PY'
import struct, sys, zlib
def chunk(k, d): return struct.pack(">I", len(d)) + k + d + struct.pack(">I", zlib.crc32(k + d) & 0xFFFFFFFF)
for name, w, h, depth in (("grey8", 13, 10, 8), ("grey1", 21, 10, 1)):
    row_bytes = (w * depth + 7) // 8
    rows = b"".join(bytes([y % 5]) + bytes((x * 37 + y * 11) % 256 for x in range(row_bytes)) for y in range(h))
    packed = zlib.compress(rows)
    idat = b"".join(chunk(b"IDAT", packed[i:i + 40]) for i in range(0, len(packed), 40))
    phys = chunk(b"pHYs", struct.pack(">IIB", 11811, 11811, 1))
    open(sys.argv[1] + "/" + name + ".png", "wb").write(
        b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, 0, 0, 0, 0)) + phys + idat +
        chunk(b"IEND", b""))
PY
for ext in jpg tif bmp gif; do "$vkdoc" convert "$here/seeds/tiny.png" --page 1 -o "$here/seeds/tiny.$ext"; done
# Headers that promise far more pixels than the file holds, and a page chain.
python3 - "$here/seeds" <<'PY'
import struct, sys
out = sys.argv[1]
def bmp(bpp, comp, w, h, palette=b"", pixels=b""):
    off = 14 + 40 + len(palette)
    return (b"BM" + struct.pack("<IIII", off + len(pixels), 0, off, 40) +
            struct.pack("<iiHHIIiiII", w, h, 1, bpp, comp, len(pixels), 2835, 2835, len(palette) // 4, 0) +
            palette + pixels)
open(out + "/huge-header.bmp", "wb").write(bmp(32, 0, 16384, 16384))
open(out + "/huge-rle.bmp", "wb").write(bmp(8, 1, 16384, 16384, bytes(8), bytes([255, 1, 255, 1])))
gif = (b"GIF89a" + struct.pack("<HHBBB", 16384, 16384, 0x80, 0, 0) + bytes([0, 0, 0, 255, 255, 255]) +
       b"\x2c" + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + bytes([2, 2, 0x44, 0x01, 0, 0x3b]))
open(out + "/huge-screen.gif", "wb").write(gif)
# Three 2 x 2 grey pages, big-endian, each directory after its strip.
tif = bytearray(b"MM\x00\x2a\x00\x00\x00\x00")
first = None
prev_link = 4
for page in range(3):
    strip = len(tif)
    tif += bytes([0x40 * (page + 1)] * 4)
    ifd = len(tif)
    struct.pack_into(">I", tif, prev_link, ifd)
    entries = [(256, 3, 1, 2), (257, 3, 1, 2), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
               (273, 4, 1, strip), (277, 3, 1, 1), (278, 3, 1, 2), (279, 4, 1, 4)]
    tif += struct.pack(">H", len(entries))
    for tag, typ, n, v in entries:
        tif += struct.pack(">HHI", tag, typ, n) + (struct.pack(">HH", v, 0) if typ == 3 else struct.pack(">I", v))
    prev_link = len(tif)
    tif += b"\0\0\0\0"
open(out + "/pages-chain.tif", "wb").write(bytes(tif))
PY
# Tiled pages as tiffcp lays them out: plain 1-bit, LZW palette, plain RGB
# in separate planes, and the second page of a tiled pair.
tiles=$(mktemp -d)
python3 "$here/../../scripts/fixtures/make_tiff_tile_fixtures.py" "$tiles" --seeds "$here/seeds"
rm -rf "$tiles"
