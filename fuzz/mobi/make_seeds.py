#!/usr/bin/env python3
"""Seeds for fuzz_mobi: the fixture books whole, truncated, with their
record tables reordered and their EXTH lengths changed. Writes ./seeds."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "scripts", "fixtures"))
import make_mobi_fixtures as fixtures  # noqa: E402

out = os.path.join(here, "seeds")
os.makedirs(out, exist_ok=True)
for name in os.listdir(out):
    os.remove(os.path.join(out, name))


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


books, _, _ = fixtures.build()
for name, data in books.items():
    write("whole_" + name, data)
    if name == "none_utf8":
        continue  # the same book as palmdoc_utf8, only larger
    n = struct.unpack_from(">H", data, 76)[0]
    for cut in (60, 78, 78 + 8 * n, 78 + 8 * n + 40, len(data) // 3, len(data) // 2, len(data) - 5):
        write(f"cut{cut:06d}_{name}", data[:cut])
    # Record table reordered: the text records swapped with the last ones.
    table = bytearray(data)
    entries = [table[78 + 8 * k:86 + 8 * k] for k in range(n)]
    entries[1], entries[-1] = entries[-1], entries[1]
    if n > 3:
        entries[2], entries[-2] = entries[-2], entries[2]
    for k, e in enumerate(entries):
        table[78 + 8 * k:86 + 8 * k] = e
    write("reordered_" + name, bytes(table))
    # EXTH length and record lengths changed.
    at = data.find(b"EXTH")
    if at > 0:
        for label, value in (("zero", 0), ("huge", 0xFFFFFFF0), ("short", 9)):
            b = bytearray(data)
            struct.pack_into(">I", b, at + 4, value)
            write(f"exth_{label}_{name}", bytes(b))
        b = bytearray(data)
        struct.pack_into(">I", b, at + 16, 0xFFFFFFFF)
        write("exth_record_" + name, bytes(b))
