#!/usr/bin/python3
"""Writes the compact-model seeds of the XLS drawing-object fuzzer: the
column, line and pie charts of make_chart_kinds_fixture.py's data with a
check box and picture.png under picture effects, and the hostile sizes
(10^5 points, no points, a category table larger than the points, extreme
contrast and brightness).

usage: make_seeds.py SEEDDIR PICTURE.png
"""
import os
import struct
import sys

OUT, PNG = sys.argv[1], open(sys.argv[2], "rb").read()
NAN = 0x8000
NORTH, SOUTH, EAST = [100, 120, NAN, 150, 80], [40, 70, 110, NAN, 60], [30, 50, 20, 60, 90]


def model(kind, grouping, flags, series, points, categories, width, height, check, picture, values, png=PNG):
    out = b"XCHM" + struct.pack("<BBBBIHH", kind, grouping, flags, series, points, categories, len(values))
    out += b"".join(struct.pack("<H", v & 0xFFFF) for v in values)
    if flags & 4:
        out += struct.pack("<B", 17)
    if flags & 8:
        out += struct.pack("<B", 3)
    out += struct.pack("<HH", width, height)
    out += struct.pack("<HHB", *check)
    out += struct.pack("<hhHHBBIBii", *picture)
    return out + png


SEEDS = {
    "model_column": model(2, 1, 2 | 4 | 8, 3, 5, 5, 300, 200, (11, 1, 1), (10, 10, 40, 30, 0, 0, 0x00040004, 1, 0x10000, 0),
                          NORTH + SOUTH + EAST),
    "model_stacked_bars": model(2, 3, 1 | 2 | 8, 2, 5, 5, 300, 200, (12, 1, 0), (0, 0, 20, 20, 0xC0, 3, 0, 1, 0x20000, 0x4000),
                                NORTH + EAST),
    "model_line_many_points": model(3, 0, 2 | 4, 1, 100000, 3000, 310, 230, (11, 2, 0), (5, 5, 64, 64, 0x40, 0, 0x00020002, 1, 0, 0), EAST),
    "model_pie_no_points": model(6, 0, 4 | 8, 1, 0, 7, 200, 200, (12, 2, 1), (0, 0, 0, 20, 0, 0, 0, 2, 0, 0), []),
    "model_picture_extremes": model(5, 0, 2, 1, 5, 5, 0, 150, (13, 0, 1), (-20, -20, 599, 599, 0xC0, 3, 0x00060006, 1, 0x7FFFFFFF, -0x8000),
                                    EAST),
}

for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
