#!/usr/bin/env python3
"""Cuts the glyphs of OCR test pages out by their truth, word by word.

usage: adapt_page_glyphs.py OUTPUT PAGE_BASE...

Writes one record per glyph in the format glyph_samples.py writes, with the
font field holding the glyph's word number (counted over all pages) and the
size field its page number. Faint glyphs and glyphs of words that hold one
are left out, so every word's blobs match its text.
"""
import json
import sys

from PIL import Image


def main():
    out = open(sys.argv[1], "w")
    word_base = 0
    margin = 2
    for page_number, base in enumerate(sys.argv[2:]):
        image = Image.open(base + ".png").convert("L")
        truth = json.load(open(base + ".json"))
        pixels = image.load()
        lines = truth["lines"]
        glyphs = truth["glyphs"]
        for w, word in enumerate(truth["words"]):
            members = [glyphs[i] for i in word["glyphs"]]
            if any(g.get("faint") for g in members):
                continue
            for glyph in members:
                x0, y0, x1, y1 = glyph["box"]
                line = lines[glyph["line"]]
                (bx0, by0), (bx1, by1) = line["baseline"]
                cx = (x0 + x1) / 2.0
                baseline = by0 if bx1 == bx0 else by0 + (by1 - by0) * (cx - bx0) / (bx1 - bx0)
                width, height = x1 - x0 + 2 * margin, y1 - y0 + 2 * margin
                out.write("glyph %d %d %d %d %d %d %d\n" % (word_base + w, page_number, ord(glyph["char"][0]), width,
                                                            height, int(round(baseline)) - y0 + margin,
                                                            line["x_height"]))
                for y in range(-margin, y1 - y0 + margin):
                    row = []
                    for x in range(-margin, x1 - x0 + margin):
                        inside = 0 <= x < x1 - x0 and 0 <= y < y1 - y0
                        row.append("1" if inside and pixels[x0 + x, y0 + y] < 128 else "0")
                    out.write("".join(row) + "\n")
        word_base += len(truth["words"])
    out.close()


if __name__ == "__main__":
    main()
