#!/usr/bin/env python3
"""Cuts the glyphs of an OCR test page out by its truth, as glyph records.

usage: page_glyphs.py PAGE.png PAGE.json OUTPUT

Each glyph's box is cut with a white margin; its baseline and x-height come
from its line. The record format is the one glyph_samples.py writes (font
index 0, size 0).
"""
import json
import sys

from PIL import Image


def main():
    image = Image.open(sys.argv[1]).convert("L")
    truth = json.load(open(sys.argv[2]))
    pixels = image.load()
    lines = truth["lines"]
    margin = 2
    with open(sys.argv[3], "w") as out:
        for glyph in truth["glyphs"]:
            if glyph.get("faint"):
                continue
            x0, y0, x1, y1 = glyph["box"]
            line = lines[glyph["line"]]
            (bx0, by0), (bx1, by1) = line["baseline"]
            cx = (x0 + x1) / 2.0
            baseline = by0 if bx1 == bx0 else by0 + (by1 - by0) * (cx - bx0) / (bx1 - bx0)
            width, height = x1 - x0 + 2 * margin, y1 - y0 + 2 * margin
            out.write("glyph 0 0 %d %d %d %d %d\n" % (ord(glyph["char"][0]), width, height,
                                                      int(round(baseline)) - y0 + margin, line["x_height"]))
            for y in range(-margin, y1 - y0 + margin):
                row = []
                for x in range(-margin, x1 - x0 + margin):
                    inside = 0 <= x < x1 - x0 and 0 <= y < y1 - y0
                    row.append("1" if inside and pixels[x0 + x, y0 + y] < 128 else "0")
                out.write("".join(row) + "\n")


if __name__ == "__main__":
    main()
