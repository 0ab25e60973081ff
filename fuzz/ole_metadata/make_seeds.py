#!/usr/bin/env python3
"""Seeds of fuzz/ole_metadata: property sets built here (a plain one, one
whose NumProperties is 2^32-1, one whose value offsets lie past the stream,
a long 8-bit title, a big-endian one) and compound files of our fixture
scripts (LibreOffice-made XLS with properties, one without, and a
LibreOffice-made DOC whose summary is in the UTF-8 code page), and that
DOC's summary stream alone."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "seeds")
os.makedirs(OUT, exist_ok=True)


def lpstr(text):
    body = struct.pack("<I", len(text) + 1) + text + b"\0"
    body += b"\0" * (-len(body) % 4)
    return struct.pack("<I", 30) + body


def property_set(props, count=None, shift=0):
    head = b"\xfe\xff" + b"\0" * 22 + struct.pack("<I", 1) + b"\0" * 16 + struct.pack("<I", 48)
    pairs, values = b"", b""
    offset = 8 + 8 * len(props)
    for pid, value in props:
        pairs += struct.pack("<II", pid, offset + len(values) + shift)
        values += value
    body = pairs + values
    n = len(props) if count is None else count
    return head + struct.pack("<II", 8 + len(body), n) + body


def save(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


plain = [(1, struct.pack("<IHH", 2, 1252, 0)), (2, lpstr(b"caf\xe9")), (4, lpstr(b"Ada")),
         (9, struct.pack("<II", 3, 8)), (12, struct.pack("<III", 64, 0xD53E8000, 0x01BF53EB))]
save("set_plain", property_set(plain))
save("set_count_max", property_set(plain, count=0xFFFFFFFF))
save("set_offsets_past", property_set(plain, shift=1 << 20))
save("set_long_title", property_set([(2, lpstr(b"x" * 300))]))
big = bytearray(property_set(plain))
big[0:2] = b"\xff\xfe"
save("set_big_endian", bytes(big))
fixtures = os.path.join(ROOT, "FileFormats", "Xls", "tests", "fixtures")
for name in ("props.xls", "paint.xls"):
    with open(os.path.join(fixtures, name), "rb") as f:
        save("cfb_" + name.replace(".", "_"), f.read())
shared = os.path.join(ROOT, "FileFormats", "Dox", "Common", "Shared", "tests", "fixtures")
with open(os.path.join(shared, "props.doc"), "rb") as f:
    save("cfb_props_doc", f.read())
import olefile  # noqa: E402
with olefile.OleFileIO(os.path.join(shared, "props.doc")) as ole:
    save("set_doc_summary", ole.openstream("\x05SummaryInformation").read())
