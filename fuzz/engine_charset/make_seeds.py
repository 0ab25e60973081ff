#!/usr/bin/env python3
"""Writes the seeds: character sets with ambiguity tables, text and binary."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")
os.makedirs(HERE, exist_ok=True)

CHARS = [("NULL", 0, "NULL", 0), ("r", 3, "Latin", 1), ("n", 3, "Latin", 2), ("m", 3, "Latin", 3),
         ("i", 3, "Latin", 5), ("I", 5, "Latin", 4), ("5", 8, "Common", 6)]
AMBIGS = [(["r", "n"], ["m"], 0), (["i"], ["I"], 2), (["m"], ["r", "n"], 1), (["5"], ["|m|0|2"], 3)]


def text_seed():
    out = "%d\n" % len(CHARS)
    out += "".join("%s %x %s %d\n" % c for c in CHARS)
    out += "v1\n"
    for wrong, correct, kind in AMBIGS:
        out += "%d %s %d %s %d\n" % (len(wrong), " ".join(wrong), len(correct), " ".join(correct), kind)
    out += "11 r r r r r r r r r r r 1 m 0\n2 r q 1 m\n"
    return b"\x00" + out.encode()


def binary_seed():
    out = struct.pack("<i", len(CHARS))
    for text, bits, script, other in CHARS:
        out += text.encode().ljust(24, b"\0") + struct.pack("<I", bits) + script.encode().ljust(63, b"\0")
        out += struct.pack("<i", other)
    out += struct.pack("<ii", 1, len(AMBIGS))
    for wrong, correct, kind in AMBIGS:
        out += struct.pack("<i", len(wrong)) + b"".join(w.encode()[:4].ljust(4, b"\0") for w in wrong)
        out += struct.pack("<i", len(correct)) + b"".join(c.encode()[:4].ljust(4, b"\0") for c in correct)
        out += struct.pack("<i", kind)
    return b"\x01" + out


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


write("text.bin", text_seed())
write("binary.bin", binary_seed())
write("binary_short.bin", binary_seed()[:150])
write("text_oversized.bin", b"\x00" + b"9000\nNULL 0\n")
write("binary_huge_count.bin", b"\x01" + struct.pack("<i", 0x7FFFFFFF))
