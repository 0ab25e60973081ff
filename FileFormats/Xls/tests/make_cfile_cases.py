#!/usr/bin/python3
"""Compound files for the XLS compound-file reader tests, written with
scripts/fixtures/cfb_write.py; python3-olefile reads each workbook stream
back into <case>.stream as the expected copy.

usage: make_cfile_cases.py SCRIPTDIR OUTDIR [FIXTURE...]
FIXTUREs (files written by LibreOffice) only get their .stream dumps.
"""
import os
import sys

import olefile

sys.path.insert(0, sys.argv[1])
import cfb_write  # noqa: E402

OUT = sys.argv[2]
os.makedirs(OUT, exist_ok=True)


def pattern(n, seed):
    x = seed * 2654435761 % 2**32 or 1
    out = bytearray(n)
    for i in range(n):
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        out[i] = x & 0xFF
    return bytes(out)


def big(n):
    block = pattern(65536, 7)
    return (block * (n // len(block) + 1))[:n]


CASES = {
    "big": ([("Workbook", big(30 * 1024 * 1024 + 123)), ("\x05SummaryInformation", pattern(300, 2))], ()),
    "below": ([("Workbook", pattern(4095, 3)), ("Other", pattern(700, 4))], ()),
    "at": ([("Workbook", pattern(4096, 5)), ("Other", pattern(700, 6))], ()),
    "upper": ([("WORKBOOK", pattern(5000, 8))], ()),
    "book": ([("Book", pattern(2000, 9)), ("Other", pattern(10, 10))], ()),
    "freed": ([("Gone", pattern(200, 11)), ("Workbook", pattern(300, 12))], ("Gone",)),
}

for name, (streams, drop) in CASES.items():
    path = os.path.join(OUT, name + ".cfb")
    cfb_write.write(path, streams, drop)

for path in [os.path.join(OUT, n + ".cfb") for n in CASES] + sys.argv[3:]:
    ole = olefile.OleFileIO(path)
    entry = next(e for e in ole.listdir() if e[0].lower() in ("workbook", "book"))
    with open(os.path.join(OUT, os.path.basename(path) + ".stream"), "wb") as out:
        out.write(ole.openstream(entry).read())
    ole.close()
print("cases in", OUT)
