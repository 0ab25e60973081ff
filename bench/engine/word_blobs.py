#!/usr/bin/env python3
"""Cuts the words of OCR test pages into their blobs.

usage: word_blobs.py OUTPUT PAGE.json [PAGE.json ...]

For every word (faint ones left out) the word's box is cropped and its ink
split into 4-connected components; components that overlap in x by half the
narrower one's width or more are one blob (the dot of an i, the bars of an
=). Each word gives

  word <page> <word> <blobs> <width> <height> <baseline row> <x-height px> <text as hex> <glyphs>

where <glyphs> gives, for each blob from the left and joined by commas, how
many of the word's characters have their box centre inside the blob's span
(1: a whole letter; 2: a touching pair),

followed, for each blob from the left, by <height> rows of '0'/'1' (row 0 at
the top) over the whole word crop holding that blob alone.
"""
import json
import os
import sys

from PIL import Image


def components(ink):
    label = {}
    groups = []
    for start in sorted(ink):
        if start in label:
            continue
        label[start] = len(groups)
        group = [start]
        stack = [start]
        while stack:
            x, y = stack.pop()
            for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if n in ink and n not in label:
                    label[n] = len(groups)
                    group.append(n)
                    stack.append(n)
        groups.append(group)
    return groups


def merge_stacked(groups):
    spans = [[min(x for x, _ in g), max(x for x, _ in g), list(g)] for g in groups]
    merged = True
    while merged:
        merged = False
        for i in range(len(spans)):
            for j in range(i + 1, len(spans)):
                a, b = spans[i], spans[j]
                overlap = min(a[1], b[1]) - max(a[0], b[0]) + 1
                narrow = min(a[1] - a[0], b[1] - b[0]) + 1
                if overlap * 2 >= narrow:
                    a[0], a[1] = min(a[0], b[0]), max(a[1], b[1])
                    a[2] += b[2]
                    del spans[j]
                    merged = True
                    break
            if merged:
                break
    spans.sort(key=lambda s: s[0])
    return [s[2] for s in spans]


def main():
    out = open(sys.argv[1], "w")
    margin = 2
    for page_number, path in enumerate(sys.argv[2:]):
        truth = json.load(open(path))
        image = Image.open(os.path.join(os.path.dirname(path), truth["image"])).convert("L")
        pixels = image.load()
        glyphs, lines = truth["glyphs"], truth["lines"]
        for w, word in enumerate(truth["words"]):
            members = [glyphs[i] for i in word["glyphs"]]
            if not members or any(g.get("faint") for g in members):
                continue
            x0 = min(g["box"][0] for g in members) - margin
            y0 = min(g["box"][1] for g in members) - margin
            x1 = max(g["box"][2] for g in members) + margin
            y1 = max(g["box"][3] for g in members) + margin
            x0, y0 = max(x0, 0), max(y0, 0)
            x1, y1 = min(x1, image.size[0]), min(y1, image.size[1])
            ink = {(x - x0, y - y0) for y in range(y0, y1) for x in range(x0, x1) if pixels[x, y] < 128}
            blobs = merge_stacked(components(ink))
            line = lines[members[0]["line"]]
            (bx0, by0), (bx1, by1) = line["baseline"]
            cx = (x0 + x1) / 2.0
            baseline = by0 if bx1 == bx0 else by0 + (by1 - by0) * (cx - bx0) / (bx1 - bx0)
            text = "".join(g["char"] for g in members)
            width, height = x1 - x0, y1 - y0
            centres = [(g["box"][0] + g["box"][2]) / 2.0 - x0 for g in members]
            glyph_counts = []
            for blob in blobs:
                lo, hi = min(x for x, _ in blob), max(x for x, _ in blob)
                glyph_counts.append(sum(1 for c in centres if lo <= c <= hi + 1))
            out.write("word %d %d %d %d %d %d %d %s %s\n" % (page_number, w, len(blobs), width, height,
                                                              int(round(baseline)) - y0, line["x_height"],
                                                              text.encode("utf-8").hex(),
                                                              ",".join(str(n) for n in glyph_counts)))
            for blob in blobs:
                cells = set(blob)
                for y in range(height):
                    out.write("".join("1" if (x, y) in cells else "0" for x in range(width)) + "\n")
    out.close()


if __name__ == "__main__":
    main()
