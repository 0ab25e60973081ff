#!/usr/bin/env python3
"""Draws the component-finding test pages with the OCR test-page tool and
writes beside each PNG a plain summary of its truth for the C++ test:
  size W H
  glyph <code point> x0 y0 x1 y1      (boxes top-down, x1 y1 exclusive)
  speck x0 y0 x1 y1
Usage: component_pages.py <truth.py> <out dir>"""
import json
import os
import subprocess
import sys

PAGES = [
    ("prose-serif", {"kind": "prose", "font": "liberation-serif", "size_pt": 11, "dpi": 300,
                     "page_in": [5.0, 4.0], "specks": 30}, 11),
    ("prose-sans", {"kind": "prose", "font": "dejavu-sans", "size_pt": 10, "dpi": 300,
                    "page_in": [5.0, 4.0], "specks": 20}, 12),
    ("mixed", {"kind": "mixed", "font": "liberation-sans", "size_pt": 12, "dpi": 300,
               "page_in": [6.0, 6.0], "specks": 10}, 13),
    # Touching glyphs, blur and noise: ragged edges, pinholes and islands.
    ("degraded", {"kind": "prose", "font": "nimbus-roman", "size_pt": 9, "dpi": 200, "page_in": [4.0, 3.0],
                  "tracking_em": -0.04, "specks": 40}, 14,
     [{"op": "blur", "sigma": 1.1}, {"op": "noise", "sigma": 40}]),
]


def main(truth, out):
    os.makedirs(out, exist_ok=True)
    for name, design, seed, *degrade in PAGES:
        base = os.path.join(out, name)
        extra = ["--degrade", json.dumps(degrade[0])] if degrade else []
        subprocess.run([sys.executable, truth, "page", "--design", json.dumps(design), "--seed", str(seed),
                        "--out", base] + extra, check=True, stdout=subprocess.DEVNULL)
        with open(base + ".json") as f:
            t = json.load(f)
        with open(base + ".txt", "w") as f:
            f.write("size %d %d\n" % (t["width"], t["height"]))
            for g in t["glyphs"]:
                if g.get("faint"):
                    continue
                f.write("glyph %d %d %d %d %d\n" % ((ord(g["char"][0]),) + tuple(g["box"])))
            for s in t["specks"]:
                f.write("speck %d %d %d %d\n" % tuple(s["box"]))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
