#!/usr/bin/env python3
"""Draws the page-layout test pages with the OCR test-page tool and writes
beside each PNG a plain summary of its truth for the C++ test (boxes
top-down, x1 y1 exclusive):
  size W H
  line <column> x0 y0 x1 y1
  picture x0 y0 x1 y1
  turn <quarter turns anticlockwise>
Turned pages are drawn upright and turned here, with their truth.
Usage: layout_pages.py <truth.py> <out dir>"""
import json
import os
import subprocess
import sys

import numpy as np
from PIL import Image

PAGES = [
    # Two columns with gutters of two line heights and more.
    ("gutter-serif", {"kind": "prose", "font": "liberation-serif", "size_pt": 10, "dpi": 300, "columns": 2,
                      "gutter_in": 0.34, "page_in": [7.0, 4.0]}, 21, 0),
    ("gutter-sans", {"kind": "prose", "font": "dejavu-sans", "size_pt": 11, "dpi": 300, "columns": 2,
                     "gutter_in": 0.5, "page_in": [7.0, 4.0]}, 22, 0),
    ("gutter-small", {"kind": "prose", "font": "liberation-sans", "size_pt": 9, "dpi": 200, "columns": 2,
                      "gutter_in": 0.3, "page_in": [7.0, 4.0], "specks": 10}, 23, 0),
    # Pages with halftone pictures.
    ("picture-a", {"kind": "mixed", "font": "liberation-sans", "size_pt": 11, "dpi": 300, "page_in": [5.0, 5.0]},
     31, 0),
    ("picture-b", {"kind": "mixed", "font": "liberation-serif", "size_pt": 10, "dpi": 300, "page_in": [5.0, 5.0]},
     41, 0),
    # Text blocks turned a quarter turn either way.
    ("turn-90-a", {"kind": "prose", "font": "liberation-serif", "size_pt": 11, "dpi": 300, "page_in": [5.0, 3.0]},
     51, 1),
    ("turn-270-a", {"kind": "prose", "font": "liberation-serif", "size_pt": 11, "dpi": 300, "page_in": [5.0, 3.0]},
     52, 3),
    ("turn-90-b", {"kind": "prose", "font": "dejavu-sans", "size_pt": 10, "dpi": 300, "page_in": [5.0, 3.0]},
     53, 1),
    ("turn-270-b", {"kind": "prose", "font": "dejavu-sans", "size_pt": 10, "dpi": 300, "page_in": [5.0, 3.0]},
     54, 3),
    ("turn-90-c", {"kind": "prose", "font": "liberation-sans", "size_pt": 12, "dpi": 300, "page_in": [5.0, 3.0],
                   "columns": 2}, 55, 1),
    ("turn-270-c", {"kind": "prose", "font": "liberation-sans", "size_pt": 12, "dpi": 300, "page_in": [5.0, 3.0],
                    "columns": 2}, 56, 3),
]


def turn_box(b, k, w, h):
    x0, y0, x1, y1 = b
    if k == 1:  # anticlockwise: (x, y) -> (y, w - 1 - x)
        return [y0, w - x1, y1, w - x0]
    if k == 3:  # clockwise: (x, y) -> (h - 1 - y, x)
        return [h - y1, x0, h - y0, x1]
    return list(b)


def draw(truth, base, design, seed):
    subprocess.run([sys.executable, truth, "page", "--design", json.dumps(design), "--seed", str(seed),
                    "--out", base], check=True, stdout=subprocess.DEVNULL)
    with open(base + ".json") as f:
        return json.load(f)


def main(truth, out):
    os.makedirs(out, exist_ok=True)
    for name, design, seed, turn in PAGES:
        base = os.path.join(out, name)
        t = draw(truth, base, design, seed)
        # A picture page needs its picture: the next seeds until one has it.
        while design["kind"] == "mixed" and not t["pictures"]:
            seed += 1
            t = draw(truth, base, design, seed)
        w, h = t["width"], t["height"]
        if turn:
            img = np.array(Image.open(base + ".png"))
            Image.fromarray(np.ascontiguousarray(np.rot90(img, turn))).save(base + ".png")
        tw, th = (h, w) if turn % 2 else (w, h)
        with open(base + ".txt", "w") as f:
            f.write("size %d %d\n" % (tw, th))
            for line in t["lines"]:
                f.write("line %d %d %d %d %d\n" % ((line["column"],) + tuple(turn_box(line["box"], turn, w, h))))
            for p in t["pictures"]:
                f.write("picture %d %d %d %d\n" % tuple(turn_box(p["box"], turn, w, h)))
            f.write("turn %d\n" % turn)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
