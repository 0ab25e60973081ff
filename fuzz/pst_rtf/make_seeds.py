#!/usr/bin/env python3
"""Seeds of the RTF body fuzzer: our fixtures and hostile properties."""
import binascii
import os
import struct
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
writer = os.path.join(here, "..", "..", "scripts", "fixtures", "make_rtf_bodies.py")
out = os.path.join(here, "seeds")
os.makedirs(out, exist_ok=True)
with tempfile.TemporaryDirectory() as tmp:
    subprocess.check_call([sys.executable, writer, tmp])
    for name in sorted(os.listdir(tmp)):
        if name.endswith(".bin") and ("wraps" not in name or "literal" not in name):
            open(os.path.join(out, name), "wb").write(open(os.path.join(tmp, name), "rb").read())
    for name in ("page_accents.rtf", "text_without_fonttbl.rtf"):
        open(os.path.join(out, name), "wb").write(open(os.path.join(tmp, name), "rb").read())


def prop(payload, kind, raw):
    c = (binascii.crc32(payload, 0xFFFFFFFF) ^ 0xFFFFFFFF) if kind == b"LZFu" else 0
    return struct.pack("<II4sI", len(payload) + 12, raw, kind, c) + payload


bmp = b"BM" + struct.pack("<IHHI", 1000, 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, 100, -50, 1, 32, 0, 0, 0, 0, 0, 0)
hostile = {
    "raw_huge": prop(b"\xff" + b"\x00\x00" * 8, b"LZFu", 0x7FFFFFFF),
    "refs_first": prop(b"\xff" + b"\x00\x0f" * 8 + b"\xff" + b"\x00\x1f" * 8, b"LZFu", 300),
    "escapes": b"{\\rtf1\\ansi\\ansicpg932\\fromhtml1 {\\*\\htmltag0 x}" + b"\\'82\\'a0" * 5000 + b"}",
    "unicode_big": b"{\\rtf1\\fromhtml1 {\\*\\htmltag0 x}\\u99999999999 ?\\u-99999 ?}",
    "unbalanced": b"{\\rtf1\\fromhtml1 {\\*\\htmltag0 x}}}}}{{{{\\htmlrtf {{{",
    "fonttbl_open": b"{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;{\\f1\\fcharset128 Gothic",
    "backslash_end": b"{\\rtf1{\\fonttbl{\\f0 A;}\\",
    "bmp_short": bmp + b"\x00" * 20,
}
for name, data in hostile.items():
    open(os.path.join(out, name), "wb").write(data)
