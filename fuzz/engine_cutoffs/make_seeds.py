#!/usr/bin/env python3
"""Writes the seeds of fuzz_engine_cutoffs: "pffmtable" components (first
byte 0 text, 1 binary), whole, with a character outside the set, and cut."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def entry(text, value):
    return text.encode().ljust(24, b"\0") + struct.pack("<i", value)


seeds = {
    "text.bin": b"\0" + b"NULL 300\na 250\nz 9\nb 40\n",
    "binary.bin": b"\1" + struct.pack("<i", 3) + entry("NULL", 300) + entry("a", 250) + entry("zz", 9),
    "short.bin": b"\1" + struct.pack("<i", 2) + entry("a", 250) + entry("b", 40)[:10],
}
os.makedirs(os.path.join(HERE, "seeds"), exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(HERE, "seeds", name), "wb") as f:
        f.write(data)
