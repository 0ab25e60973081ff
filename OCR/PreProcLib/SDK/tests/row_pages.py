#!/usr/bin/env python3
"""Draws the row-making test pages with the OCR test-page tool and writes
beside each PNG a plain summary of its truth for the C++ test (top-down
pixels, x1 y1 exclusive):
  size W H
  line <id> <baseline x0 y0 x1 y1> <x-height>
  glyph <line> x0 y0 x1 y1
  leader <line> x0 y0 x1 y1
Usage: row_pages.py <truth.py> <out dir>"""
import json
import os
import subprocess
import sys

# One column, 8-24 pt, skewed up to 5 degrees either way.
PAGES = [
    ("serif-8", {"kind": "prose", "font": "liberation-serif", "size_pt": 8, "dpi": 300, "page_in": [5.0, 4.0]}, 21),
    ("sans-10", {"kind": "prose", "font": "dejavu-sans", "size_pt": 10, "dpi": 300, "page_in": [5.0, 4.0],
                 "skew_deg": 2}, 22),
    ("serif-12", {"kind": "prose", "font": "liberation-serif", "size_pt": 12, "dpi": 300, "page_in": [5.0, 4.5],
                  "skew_deg": 5}, 23),
    ("roman-16", {"kind": "prose", "font": "nimbus-roman", "size_pt": 16, "dpi": 200, "page_in": [6.0, 5.0],
                  "skew_deg": -3.5}, 24),
    ("sans-24", {"kind": "prose", "font": "liberation-sans", "size_pt": 24, "dpi": 200, "page_in": [6.5, 5.0],
                 "skew_deg": 4}, 25),
    ("mono-9", {"kind": "prose", "font": "dejavu-sans-mono", "size_pt": 9, "dpi": 300, "page_in": [5.0, 4.0],
                "skew_deg": -5}, 26),
    ("serif-20", {"kind": "prose", "font": "noto-serif", "size_pt": 20, "dpi": 150, "page_in": [7.0, 6.0],
                  "skew_deg": 5}, 27),
    ("leaders", {"kind": "mixed", "font": "liberation-sans", "size_pt": 12, "dpi": 300, "page_in": [6.0, 6.0]}, 13),
]


def main(truth, out):
    os.makedirs(out, exist_ok=True)
    names = []
    for name, design, seed in PAGES:
        base = os.path.join(out, name)
        subprocess.run([sys.executable, truth, "page", "--design", json.dumps(design), "--seed", str(seed),
                        "--out", base], check=True, stdout=subprocess.DEVNULL)
        with open(base + ".json") as f:
            t = json.load(f)
        with open(base + ".txt", "w") as f:
            f.write("size %d %d\n" % (t["width"], t["height"]))
            for line in t["lines"]:
                (x0, y0), (x1, y1) = line["baseline"]
                f.write("line %d %.3f %.3f %.3f %.3f %d\n" % (line["id"], x0, y0, x1, y1, line["x_height"]))
            for g in t["glyphs"]:
                if g.get("faint") or g["char"].isspace():
                    continue
                f.write("glyph %d %d %d %d %d\n" % (g["line"], *g["box"]))
            for r in t["rules"]:
                if r["kind"] == "leader":
                    f.write("leader %d %d %d %d %d\n" % (r.get("line", -1), *r["box"]))
        names.append(name)
    with open(os.path.join(out, "pages.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
