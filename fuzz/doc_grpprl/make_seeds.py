#!/usr/bin/python3
"""Writes the seeds: grpprls of each property set and their edge cases; given
the grpprls.tsv of scripts/fixtures/make_doc_prop_fixtures.py, also each real
grpprl LibreOffice wrote (real_NN.bin)."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))


def sprm(code, operand=b""):
    return struct.pack("<H", code) + operand


def tabs_papx(count, first):
    body = bytes([0, count]) + b"".join(struct.pack("<h", first + 100 * i) for i in range(count)) + bytes([2] * count)
    return sprm(0xC60D, bytes([len(body)]) + body)


def tdef(itc, cb=None, tc=True):
    body = bytes([itc]) + b"".join(struct.pack("<h", (100 * i) % 30000) for i in range(itc + 1))
    if tc:
        body += bytes(20 * itc)
    size = len(body) + 2 if cb is None else cb
    return sprm(0xD608, struct.pack("<H", size - 1) + body)


seeds = {
    "chp": sprm(0x0835, b"\x81") + sprm(0x4A43, b"\x30\x00") + sprm(0x6870, b"\x10\x20\x30\x00") +
           sprm(0x2A42, b"\x06") + sprm(0xCA71, b"\x0a" + bytes(10)) + sprm(0xCA47, b"\x02\xaa\xbb"),
    "chp_disp": sprm(0xCA62, bytes([39, 1, 4, 0, 1, 2, 3, 4, 15, 0]) + b"a\x00" * 15),
    "chp_cut": sprm(0x0835, b"\x01") + sprm(0x4A43, b"\x28"),
    "pap_istd": sprm(0x4600, b"\x03\x00") + sprm(0x2461, b"\x01") + sprm(0xA413, b"\x78\x00"),
    "pap_indent": sprm(0x460B, b"\x01\x00") + sprm(0x845E, b"\xd0\x02") + sprm(0x845E, b"\x68\x01"),
    "pap_tabs_80": tabs_papx(40, 100) + tabs_papx(40, 5000),
    "pap_tabs_long": sprm(0xC615, bytes([255, 2]) + bytes(8) + bytes([1, 0x40, 0x0B, 2])),
    "pap_tabs_len0": sprm(0xC60D, b"\x00"),
    "pap_tabs_len255": sprm(0xC60D, b"\xff" + bytes(40)),
    "tap_def": tdef(3) + sprm(0xD62F, bytes([11]) + bytes(11)) * 70,
    "tap_def_past": tdef(2, cb=0x7000),
    "tap_itc255": tdef(255, cb=60, tc=False)[:64],
    "tap_padding": sprm(0xD634, bytes([6, 0, 4, 0x0F, 3, 0x6C, 0])) * 5,
    "sep_a4": sprm(0xB01F, b"\xc6\x41") + sprm(0xB020, b"\x82\x2e") + sprm(0x301D, b"\x02") +
              b"".join(sprm(0xF203, bytes([i, 0x10, 0x0E])) for i in range(50)),
    "sep_cut": sprm(0xB017, b"\x40"),
}
os.makedirs(os.path.join(here, "seeds"), exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, "seeds", name + ".bin"), "wb") as f:
        f.write(data)
if len(sys.argv) > 1:
    with open(sys.argv[1]) as tsv:
        for i, line in enumerate(tsv):
            with open(os.path.join(here, "seeds", "real_%02d.bin" % i), "wb") as f:
                f.write(bytes.fromhex(line.split("\t")[1]))
