#!/usr/bin/env python3
"""Draws pages for the box-training tests with the OCR test-page tool and
writes beside each PNG its box file: one line per glyph of the truth, the
character and its box in engine coordinates (y upwards from the bottom of
the image: left, H - bottom, right, H - top of the top-down box), page 0.
Usage: box_pages.py <truth.py> <out dir>"""
import json
import os
import subprocess
import sys

PAGES = [
    ("serif", {"kind": "prose", "font": "liberation-serif", "size_pt": 14, "dpi": 300,
               "page_in": [4.0, 2.0], "margin_in": 0.3}, 31),
    ("sans", {"kind": "prose", "font": "dejavu-sans", "size_pt": 12, "dpi": 300,
              "page_in": [4.0, 2.0], "margin_in": 0.3}, 32),
]


def main(truth, out):
    for name, design, seed in PAGES:
        base = os.path.join(out, name)
        subprocess.run([sys.executable, truth, "page", "--design", json.dumps(design), "--seed", str(seed),
                        "--out", base], check=True, stdout=subprocess.DEVNULL)
        with open(base + ".json") as f:
            t = json.load(f)
        h = t["height"]
        with open(base + ".box", "w", encoding="utf-8") as f:
            for g in t["glyphs"]:
                x0, y0, x1, y1 = g["box"]
                f.write("%s %d %d %d %d 0\n" % (g["char"], x0, h - y1, x1, h - y0))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
