#!/usr/bin/env python3
"""Seeds of the MSG fuzzer from a folder of our MSG fixtures
(scripts/fixtures/make_msg_fixtures.py OUTDIR TOOL writes them): each whole,
cut short, with directory stream sizes made larger than the file, and with
storages whose child is the root (a cycle)."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "seeds")
os.makedirs(out, exist_ok=True)
src = sys.argv[1]
for name in sorted(os.listdir(src)):
    if not name.endswith(".msg"):
        continue
    data = open(os.path.join(src, name), "rb").read()
    open(os.path.join(out, name), "wb").write(data)
    open(os.path.join(out, name + ".cut"), "wb").write(data[:len(data) * 3 // 4])
    # Directory entries (128 bytes each, in the sector the header names):
    # every stream size set far beyond the file.
    big = bytearray(data)
    first = struct.unpack_from("<I", data, 48)[0]
    at = 512 * (first + 1)
    for e in range(at, min(at + 512 * 4, len(big)), 128):
        if big[e + 66] == 2:  # a stream
            struct.pack_into("<I", big, e + 120, 0x7FFFFFF0)
    open(os.path.join(out, name + ".sizes"), "wb").write(bytes(big))
    # Every storage's child pointing back at the root: a directory cycle.
    cyc = bytearray(data)
    for e in range(at, min(at + 512 * 4, len(cyc)), 128):
        if cyc[e + 66] == 1:  # a storage
            struct.pack_into("<I", cyc, e + 76, 0)
    open(os.path.join(out, name + ".cycle"), "wb").write(bytes(cyc))
