#!/usr/bin/env python3
"""Writes the seed models of fuzz_xls_paint (layout in XlsPaintFuzz.cpp):
the cell fixtures' shapes (fills, borders, spills, wraps, rich text, merged
ranges, a table with stripes, a pivot table) and the hostile cases."""
import os
import struct
import sys


def text(s, length=None):
    pattern = s.encode("utf-8")[:15]
    return struct.pack("<HB", length if length is not None else len(pattern), len(pattern)) + pattern


def model(rows=12, cols=8, fonts=(), xfs=(), cells=(), merged=(), strings=(), tables=(), pivots=(),
          stripe=(1, 1), flags=0):
    out = struct.pack("<9B3B", rows, cols, len(fonts), len(xfs), len(cells), len(merged), len(strings),
                      len(tables), len(pivots), stripe[0], stripe[1], flags)
    for height, charset, bold in fonts:
        out += struct.pack("<hBB", height, charset, bold)
    for font, h, v, wrap, indent, fill, borders, diag in xfs:
        out += struct.pack("<hBBBBB5BB", font, h, v, wrap, indent, fill, *borders, diag)
    for row, col, xf, kind, shared, width, body, merge in cells:
        out += struct.pack("<HHhBhh", row, col, xf, kind, shared, width) + body
        out += bytes([1, merge]) if merge >= 0 else bytes([0])
    for r1, r2, c1, c2, xf in merged:
        out += struct.pack("<HHHHh", r1, r2, c1, c2, xf)
    for runs, has_runs, body in strings:
        out += struct.pack("<BB", len(runs), has_runs)
        for pos, font in runs:
            out += struct.pack("<HH", pos, font)
        out += body
    for area, header, stripes in tables:
        out += struct.pack("<4HBB", *area, header, stripes)
    for area, data_row in pivots:
        out += struct.pack("<5H", *area, data_row)
    return out


NONE = (5, 5, 5, 5, 5)
ALL = (0, 0, 0, 0, 5)
SEEDS = {
    "cells": model(
        fonts=[(147, 0, 1), (147, 177, 0)],
        xfs=[(0, 0, 0, 0, 0, 1, NONE, 0), (0, 2, 1, 0, 0, 0, ALL, 0), (1, 3, 2, 1, 2, 2, (1, 2, 3, 4, 0), 3),
             (2, 0, 0, 0, 0, 1, NONE, 0)],
        cells=[(0, 0, 1, 5, 0, 0, text("centred spill over the neighbours"), -1),
               (1, 1, 2, 5, 0, 0, text("wrapped words in a narrow cell"), -1),
               (2, 2, 0, 6, 0, 0, text("42"), -1),
               (3, 0, 3, 5, 0, 0, text("hebrew right"), -1),
               (4, 1, 0, 1, 0, 0, text(""), 0), (4, 2, 0, 1, 0, 0, text(""), 0),
               (5, 0, 0, 7, 0, 0, text(""), -1)],
        merged=[(4, 5, 1, 2, 1)],
        strings=[([(6, 1), (10, 2)], 1, text("plain bold red"))],
        tables=[((6, 10, 1, 3), 1, 1)], pivots=[((0, 4, 4, 6), 2)], flags=7),
    "long_wrapped": model(xfs=[(0, 1, 0, 1, 0, 1, NONE, 0)],
                          cells=[(0, 0, 0, 5, 0, 0, text("word ", 32767), -1),
                                 (1, 0, 0, 5, 0, 2, text("x", 32767), -1)]),
    "long_unwrapped": model(cells=[(0, 1, 0, 5, 0, 0, text("spill ", 32767), -1),
                                   (1, 0, 0, 5, 0, 0, text("z", 32767), -1)]),
    "hostile_indexes": model(
        fonts=[(0, 0, 0)], xfs=[(900, 9, 9, 1, 255, 3, (9, 9, 9, 9, 9), 3)],
        cells=[(0, 0, 5000, 5, 0, -3, text("xf out of range"), -1),
               (900, 700, 0, 5, 0, 0, text("beyond the geometry"), -1),
               (1, 1, 0, 7, 99, 0, text(""), -1), (2, 2, 0, 7, 0, 0, text(""), 7)],
        merged=[(5, 2, 6, 1, 77)],
        strings=[([(900, 3), (2, 600)], 1, text("runs past the end")), ([(1, 1)], 0, text("claimed"))]),
    "zero_stripes": model(tables=[((1, 60, 0, 7), 1, 1)], stripe=(0, 0), pivots=[((0, 900, 0, 900), 0)]),
}


def main(directory):
    os.makedirs(directory, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds"))
