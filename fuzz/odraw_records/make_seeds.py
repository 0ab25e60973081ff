#!/usr/bin/python3
"""Writes the seeds: a mode byte (1 + value % 3 is the mode, bit 2 keeps
pictures in memory) and a region. From the folder that
scripts/fixtures/make_doc_drawing_fixtures.py leaves: the DOC drawing region
and each picture at its foDelay; made here: sheet regions in 8224-byte chunks
behind continuation headers, nested containers, and records whose lengths
claim more than the region (a group around 1,000 children claiming 2^32-1,
FDGG recLen 8 and 2^32-1, FOPT op 2^31, BLIPs of
recLen 0 to 16)."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))


def rec(rt, inst, body, ver=0):
    return struct.pack("<HHI", ver | inst << 4, rt, len(body)) + body


def seed(name, mode, region, memory=0):
    with open(os.path.join(here, "seeds", name + ".bin"), "wb") as f:
        f.write(bytes([(mode - 1) | memory << 2]) + region)


os.makedirs(os.path.join(here, "seeds"), exist_ok=True)
if len(sys.argv) > 1:
    folder = sys.argv[1]
    table = open(os.path.join(folder, "table.bin"), "rb").read()
    word = open(os.path.join(folder, "word.bin"), "rb").read()
    fc, lcb = map(int, open(os.path.join(folder, "region.tsv")).read().split())
    seed("doc_drawing", 1, table[fc:fc + lcb])
    for i, line in enumerate(open(os.path.join(folder, "bse.tsv"))):
        delay = int(line.split()[1])
        size = struct.unpack_from("<I", word, delay + 4)[0] + 8
        seed("picture_%d" % i, 3, word[delay:delay + size], i & 1)
png = rec(0xF01E, 0x6E0, bytes(16) + b"\xff" + bytes(range(256)) * 80)
chunked = b""
for at in range(0, len(png), 8224):
    chunked += (b"\x3c\x00\x00\x00" if at else b"") + png[at:at + 8224]
seed("sheet_chunks", 2, chunked, 1)
fdg = rec(0xF008, 1, struct.pack("<II", 3, 7))
seed("nested", 1, rec(0xF002, 0, rec(0xF003, 0, rec(0xF004, 0, fdg + rec(0xF0AA, 0, bytes(5)) + fdg))) + b"\x01" +
     rec(0xF002, 0, fdg))
deep = b"".join(struct.pack("<HHI", 0, 0xF003, 8 * (999 - i)) for i in range(1000))
seed("deep", 1, deep)
seed("length_lies", 1, struct.pack("<HHI", 15, 0xF003, 0xFFFFFFFF) + fdg * 1000)
seed("fdgg_8", 1, rec(0xF006, 0, bytes(8)))
seed("fdgg_huge", 1, struct.pack("<HHI", 0, 0xF006, 0xFFFFFFFF) + struct.pack("<IiII", 1, 1, 0, 0) + bytes(16))
seed("fopt_op_2g", 1, struct.pack("<HHI", 3 | 1 << 4, 0xF00B, 12) + struct.pack("<HI", 0x8145, 1 << 31) + bytes(6))
fopt = struct.pack("<HI", 4, 90) + struct.pack("<HI", 0x8145, 4) + struct.pack("<HI", 0x8146, 12)
fopt += b"\x01\x02\x03\x04" + struct.pack("<HHH", 3, 3, 0xFFF0) + bytes(12)
seed("fopt", 1, rec(0xF00B, 3, fopt, 3))
for n in (0, 1, 16):
    seed("blip_%d" % n, 3, rec(0xF01E, 0x6E0, bytes(n)))
seed("bse", 1, rec(0xF000, 0, rec(0xF001, 1, rec(0xF007, 5, bytes([5, 5]) + bytes(30) + bytes([0, 3, 0, 0]) + b"abc" +
                                                 rec(0xF01D, 0x46A, bytes(17) + bytes(50))))), 1)
