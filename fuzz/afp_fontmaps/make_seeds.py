#!/usr/bin/python3
"""Seeds of fuzz/afp_fontmaps: a selector byte (0 format 1, 1 format 2,
2 data resources) then the field data the fixture writer makes
(scripts/fixtures/make_afp_fixtures.py, map_fields), and hostile groups:
lengths 0, 1 and past the data, triplets of length 0 and past the group,
MDR names at the longest a triplet allows.

Usage: make_seeds.py  (writes afp_fontmaps/seeds)
"""
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "scripts", "fixtures"))
import make_afp_fixtures as afp  # noqa: E402

SELECTOR = {"mcf1": 0, "mcf2": 1, "mdr": 2}


def main():
    out = os.path.join(HERE, "seeds")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    seeds = {}
    for name, (kind, data) in afp.map_fields().items():
        seeds[name] = bytes([SELECTOR[kind]]) + data
    hostile = {
        "group_0": b"\x00\x00",
        "group_1": b"\x00\x01x",
        "group_past": b"\x00\x40short",
        "triplet_0": b"\x00\x06\x00\x24\x00\x00",
        "triplet_past": b"\x00\x06\x09\x24\x00\x00",
    }
    for name, data in hostile.items():
        for kind in (1, 2):
            seeds["%s_%d" % (name, kind)] = bytes([kind]) + data
    longest = b"\xff\x02\xde\x00" + b"\x00N" * 125 + b"x"
    seeds["mdr_longest_name"] = bytes([2]) + struct.pack(">H", len(longest) + 2) + longest
    seeds["mcf1_29"] = bytes([0, 29, 0, 0, 0]) + b"x" * 29
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
