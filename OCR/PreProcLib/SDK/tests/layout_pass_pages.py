#!/usr/bin/env python3
"""Draws the OCR test pages for the whole layout pass with the OCR test-page
tool and writes beside each PNG a plain summary of its truth for the C++
test (boxes top-down, x1 y1 exclusive):
  size W H
  column <id> x0 y0 x1 y1
  line <id> <paragraph> <column> x0 y0 x1 y1 <baseline x0 y0 x1 y1>
  glyph <line> x0 y0 x1 y1
  picture x0 y0 x1 y1
  speck x0 y0 x1 y1
  rule x0 y0 x1 y1
Usage: layout_pass_pages.py <truth.py> <out dir>"""
import json
import os
import subprocess
import sys

PAGES = [
    ("one-column", {"kind": "prose", "font": "liberation-serif", "size_pt": 11, "dpi": 300,
                    "page_in": [5.0, 5.0]}, 61),
    ("two-columns", {"kind": "prose", "font": "dejavu-sans", "size_pt": 10, "dpi": 300, "columns": 2,
                     "gutter_in": 0.34, "page_in": [7.0, 5.0]}, 62),
    ("two-columns-small", {"kind": "prose", "font": "liberation-sans", "size_pt": 9, "dpi": 200, "columns": 2,
                           "gutter_in": 0.3, "page_in": [7.0, 5.0]}, 63),
    ("skew-2", {"kind": "prose", "font": "liberation-serif", "size_pt": 11, "dpi": 300, "skew_deg": 2.0,
                "page_in": [5.0, 4.0]}, 64),
    ("margin-dirt", {"kind": "prose", "font": "dejavu-serif", "size_pt": 10, "dpi": 300, "specks": 60,
                     "page_in": [5.0, 4.0]}, 65),
    ("pictures", {"kind": "mixed", "font": "liberation-sans", "size_pt": 11, "dpi": 300,
                  "page_in": [5.0, 5.0]}, 66),
]


def draw(truth, base, design, seed):
    subprocess.run([sys.executable, truth, "page", "--design", json.dumps(design), "--seed", str(seed),
                    "--out", base], check=True, stdout=subprocess.DEVNULL)
    with open(base + ".json") as f:
        return json.load(f)


def main(truth, out):
    os.makedirs(out, exist_ok=True)
    for name, design, seed in PAGES:
        base = os.path.join(out, name)
        t = draw(truth, base, design, seed)
        while design["kind"] == "mixed" and not t["pictures"]:
            seed += 1
            t = draw(truth, base, design, seed)
        with open(base + ".txt", "w") as f:
            f.write("size %d %d\n" % (t["width"], t["height"]))
            for c in t["columns"]:
                if c["box"]:
                    f.write("column %d %d %d %d %d\n" % ((c["id"],) + tuple(c["box"])))
            for line in t["lines"]:
                (bx0, by0), (bx1, by1) = line["baseline"]
                f.write("line %d %d %d %d %d %d %d %.2f %.2f %.2f %.2f\n" % (
                    (line["id"], line["paragraph"], line["column"]) + tuple(line["box"]) + (bx0, by0, bx1, by1)))
            for g in t["glyphs"]:
                f.write("glyph %d %d %d %d %d\n" % ((g["line"],) + tuple(g["box"])))
            for p in t["pictures"]:
                f.write("picture %d %d %d %d\n" % tuple(p["box"]))
            for s in t["specks"]:
                f.write("speck %d %d %d %d\n" % tuple(s["box"]))
            for r in t["rules"]:
                f.write("rule %d %d %d %d\n" % tuple(r["box"]))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
