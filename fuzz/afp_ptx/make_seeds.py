#!/usr/bin/python3
"""Seeds of fuzz/afp_ptx: the text data the fixture writer makes
(scripts/fixtures/make_afp_fixtures.py, ptx_fields), and hostile sequences:
lengths past the data, lengths 0 and 1, TRN of length 255, RPS with u 65535
and one repeat byte, SEC component sizes 0-16, STO values X'FFFF'.

Usage: make_seeds.py  (writes afp_ptx/seeds)
"""
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "scripts", "fixtures"))
import make_afp_fixtures as afp  # noqa: E402


def esc(t, p=b""):
    return b"\x2b\xd3" + bytes([len(p) + 2, t]) + p


def main():
    out = os.path.join(HERE, "seeds")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    seeds = dict(afp.ptx_fields())
    seeds.update({
        "empty": b"",
        "escape_only": b"\x2b\xd3",
        "lone_2b": b"\x2b",
        "length_past": b"\x2b\xd3\xff\xdb" + b"abc",
        "length_0": b"\x2b\xd3\x00\xc7\x00\x00",
        "length_1": b"\x2b\xd3\x01\xc7\x01\x01",
        "trn_255": b"\x2b\xd3\xff\xdb" + b"T" * 253,
        "trn_253_tail": b"\x2b\xd3\xfd\xdb" + b"tail",
        "rps_65535": esc(0xEE, b"\xff\xffZ"),
        "sto_ffff": esc(0xF6, b"\xff\xff\xff\xff"),
    })
    for size in range(17):
        seeds["sec_size_%d" % size] = esc(0x80, bytes([0, 1, 0, 0, 0, 0, size, size, size, size, 1, 2, 3, 4]))
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
