#!/usr/bin/env python3
"""Cuts touching glyph pairs and whole letters out of OCR test pages.

usage: touching_pairs.py [--blobs] OUTPUT PAGE.json [PAGE.json ...]

For each word, two neighbouring glyphs whose ink forms one 4-connected
component (they touch) give a record

  pair <code1> <code2> <boundary col> <width> <height> <baseline row> <x-height px>

followed by <height> rows of '0'/'1' (row 0 at the top) holding that
component alone; the boundary column is where the first glyph's box ends and
the second's begins (the middle of their overlap), relative to the crop. A
glyph of the letters that often hide two (m M w W H d n h) whose ink is one
component on its own gives a record "whole <code> -1 -1 ..." in the same
form. With --blobs, every 4-connected component of every word is written
instead, as "blob -1 -1 -1 ...": the blobs of the whole page.
"""
import json
import os
import sys

from PIL import Image

WHOLE = set("mMwWHdnh")


def components(ink, width, height):
    """4-connected labels of the ink set; returns {pixel: label}."""
    label = {}
    current = 0
    for start in ink:
        if start in label:
            continue
        current += 1
        label[start] = current
        stack = [start]
        while stack:
            x, y = stack.pop()
            for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if n in ink and n not in label:
                    label[n] = current
                    stack.append(n)
    return label


def crop_ink(pixels, box):
    x0, y0, x1, y1 = box
    return {(x, y) for y in range(y0, y1) for x in range(x0, x1) if pixels[x, y] < 128}


def write_record(out, head, keep, box, baseline, x_height):
    x0, y0, x1, y1 = box
    margin = 2
    width, height = x1 - x0 + 2 * margin, y1 - y0 + 2 * margin
    out.write("%s %d %d %d %d\n" % (head, width, height, int(round(baseline)) - y0 + margin, x_height))
    for y in range(y0 - margin, y1 + margin):
        out.write("".join("1" if (x, y) in keep else "0" for x in range(x0 - margin, x1 + margin)))
        out.write("\n")


def write_blobs(out, truth, pixels):
    for line in truth["lines"]:
        for word_id in line["words"]:
            box = truth["words"][word_id]["box"]
            ink = crop_ink(pixels, box)
            labels = components(ink, 0, 0)
            groups = {}
            for p, l in labels.items():
                groups.setdefault(l, set()).add(p)
            for keep in groups.values():
                xs = [p[0] for p in keep]
                ys = [p[1] for p in keep]
                b = [min(xs), min(ys), max(xs) + 1, max(ys) + 1]
                write_record(out, "blob -1 -1 -1", keep, b, line["baseline"][0][1], line["x_height"])


def main():
    args = sys.argv[1:]
    blobs = args[0] == "--blobs"
    if blobs:
        args = args[1:]
    output = args[0]
    with open(output, "w") as out:
        for path in args[1:]:
            truth = json.load(open(path))
            image = Image.open(os.path.join(os.path.dirname(path), truth["image"])).convert("L")
            pixels = image.load()
            if blobs:
                write_blobs(out, truth, pixels)
                continue
            glyphs = truth["glyphs"]
            for line in truth["lines"]:
                (bx0, by0), (bx1, by1) = line["baseline"]

                def baseline_at(x):
                    return by0 if bx1 == bx0 else by0 + (by1 - by0) * (x - bx0) / (bx1 - bx0)

                for word_id in line["words"]:
                    ids = truth["words"][word_id]["glyphs"]
                    for i, gid in enumerate(ids):
                        g = glyphs[gid]
                        if g.get("faint"):
                            continue
                        if g["char"] in WHOLE:
                            ink = crop_ink(pixels, g["box"])
                            labels = components(ink, 0, 0)
                            if ink and len(set(labels.values())) == 1:
                                cx = (g["box"][0] + g["box"][2]) / 2.0
                                write_record(out, "whole %d -1 -1" % ord(g["char"]), ink, g["box"], baseline_at(cx),
                                             line["x_height"])
                        if i + 1 >= len(ids):
                            continue
                        h = glyphs[ids[i + 1]]
                        if h.get("faint") or len(g["char"]) != 1 or len(h["char"]) != 1:
                            continue
                        if not g["char"].isalnum() or not h["char"].isalnum():
                            continue
                        a, b = g["box"], h["box"]
                        if b[0] > a[2]:
                            continue  # apart: no shared column
                        box = [min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3])]
                        ink = crop_ink(pixels, box)
                        labels = components(ink, 0, 0)
                        in_a = {labels[p] for p in crop_ink(pixels, a)}
                        in_b = {labels[p] for p in crop_ink(pixels, b)}
                        # One component holds both glyphs, and each glyph is
                        # that component alone (no dot or accent apart).
                        if len(in_a) != 1 or in_a != in_b:
                            continue
                        label = next(iter(in_a))
                        keep = {p for p, l in labels.items() if l == label}
                        boundary = (a[2] + b[0]) // 2 - box[0] + 2
                        cx = (box[0] + box[2]) / 2.0
                        write_record(out, "pair %d %d %d" % (ord(g["char"]), ord(h["char"]), boundary), keep, box,
                                     baseline_at(cx), line["x_height"])


if __name__ == "__main__":
    main()
