#!/usr/bin/env python3
"""Draws the text-ordering check pages with the OCR test-page tool: prose
pages carrying noise dots and rows of dirt in the margins, each with a twin
drawn from the same seed without them, and pages of vertical CJK columns.
Beside each PNG goes a plain summary (top-down pixels, x1 y1 exclusive):
  size W H
  kind prose|cjk
  twin NAME                       the same page without noise (noisy pages)
  line ID VERTICAL x0 y0 x1 y1 BX0 BY0 BX1 BY1 XHEIGHT
                                  box, baseline ends (for a vertical line
                                  its centre line), x-height in pixels
  glyph LINE ALNUM ONBASE XTOP x0 y0 x1 y1
                                  ONBASE: its ink ends on the baseline;
                                  XTOP: an x-height letter whose top is the
                                  x-height line (no ascender, no overshoot)
  speck ISOLATED x0 y0 x1 y1      ISOLATED: 2 px or more from other ink
  junk ID x0 y0 x1 y1 PIECES      a row of dirt, then its pieces:
  piece ID x0 y0 x1 y1
Usage: text_order_pages.py [bench] <truth.py> <out dir>"""
import json
import os
import subprocess
import sys

PROSE = [
    ("serif11", {"font": "liberation-serif", "size_pt": 11, "dpi": 300, "specks": 300}, 61),
    ("sans10", {"font": "liberation-sans", "size_pt": 10, "dpi": 300, "specks": 300, "speck_px": [1.5, 3.0]}, 62),
    ("dejavu12", {"font": "dejavu-serif", "size_pt": 12, "dpi": 300, "specks": 200}, 63),
    ("dejavu12-skew", {"font": "dejavu-serif", "size_pt": 12, "dpi": 300, "specks": 200, "skew_deg": 1.5}, 63),
    ("noto14-200", {"font": "noto-serif", "size_pt": 14, "dpi": 200, "specks": 200}, 64),
    ("sans11-skew", {"font": "liberation-sans", "size_pt": 11, "dpi": 300, "specks": 200, "skew_deg": -2.0}, 65),
]
CJK = [
    ("cjk14", {"size_pt": 14, "dpi": 300}, 71),
    ("cjk12-200", {"size_pt": 12, "dpi": 200}, 72),
    ("cjk20", {"size_pt": 20, "dpi": 300}, 73),
    ("cjk16-150", {"size_pt": 16, "dpi": 150}, 74),
    ("cjk14-dots", {"size_pt": 14, "dpi": 300, "specks": 200}, 75),
]
# The bench page: A4 at 300 dpi with 30,000 noise dots.
BENCH = [("a4-specks", {"font": "liberation-serif", "size_pt": 11, "dpi": 300, "specks": 30000,
                        "page_in": [8.27, 11.69]}, 81)]
XLETTERS = set("acemnorsuvwxz")


def draw(truth, out, name, design, seed):
    base = os.path.join(out, name)
    subprocess.run([sys.executable, truth, "page", "--design", json.dumps(design), "--seed", str(seed), "--out", base],
                   check=True, stdout=subprocess.DEVNULL)
    with open(base + ".json") as f:
        return json.load(f)


def near(a, b, d):
    return a[0] - d < b[2] and b[0] - d < a[2] and a[1] - d < b[3] and b[1] - d < a[3]


def baseline_at(line, x):
    (x0, y0), (x1, y1) = line["baseline"]
    return y0 if x1 == x0 else y0 + (y1 - y0) * (x - x0) / (x1 - x0)


def summary(t, path, kind, twin):
    lines = t["lines"]
    with open(path, "w") as f:
        f.write("size %d %d\nkind %s\n" % (t["width"], t["height"], kind))
        if twin:
            f.write("twin %s\n" % twin)
        for l in lines:
            (bx0, by0), (bx1, by1) = l["baseline"]
            f.write("line %d %d %d %d %d %d %.2f %.2f %.2f %.2f %d\n" % (
                l["id"], 1 if l["vertical"] else 0, *l["box"], bx0, by0, bx1, by1, l["x_height"]))
        for g in t["glyphs"]:
            if g["faint"]:
                continue
            l = lines[g["line"]]
            x0, y0, x1, y1 = g["box"]
            on_base = xtop = 0
            if not l["vertical"]:
                r = int(round(baseline_at(l, (x0 + x1) / 2.0)))
                on_base = 1 if y1 == r else 0
                xtop = 1 if g["char"] in XLETTERS and y0 == r - l["x_height"] else 0
            f.write("glyph %d %d %d %d %d %d %d %d\n" % (g["line"], 1 if g["char"].isalnum() else 0, on_base, xtop,
                                                         x0, y0, x1, y1))
        others = [g["box"] for g in t["glyphs"]] + [r["box"] for r in t["rules"]]
        for band in t.get("junk", []):
            others += band["pieces"]
        for s in t["specks"]:
            isolated = not any(near(s["box"], o, 2) for o in others)
            f.write("speck %d %d %d %d %d\n" % (1 if isolated else 0, *s["box"]))
        for band in t.get("junk", []):
            f.write("junk %d %d %d %d %d %d\n" % (band["id"], *band["box"], len(band["pieces"])))
            for p in band["pieces"]:
                f.write("piece %d %d %d %d %d\n" % (band["id"], *p))


def main(truth, out, which):
    os.makedirs(out, exist_ok=True)
    names = []
    prose = BENCH if which == "bench" else PROSE
    for name, design, seed in prose:
        full = dict({"kind": "prose", "page_in": [5.0, 4.5], "junk_rows": 2}, **design)
        clean = dict(full, specks=0, junk_rows=0)
        t = draw(truth, out, name, full, seed)
        c = draw(truth, out, name + "-clean", clean, seed)
        summary(t, os.path.join(out, name + ".txt"), "prose", name + "-clean")
        summary(c, os.path.join(out, name + "-clean.txt"), "prose", None)
        names.append(name)
    if which != "bench":
        for name, design, seed in CJK:
            t = draw(truth, out, name, dict({"kind": "cjk", "page_in": [5.0, 4.5]}, **design), seed)
            summary(t, os.path.join(out, name + ".txt"), "cjk", None)
            names.append(name)
    with open(os.path.join(out, "pages.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    args = [a for a in sys.argv[1:] if a != "bench"]
    main(args[0], args[1], "bench" if "bench" in sys.argv[1:] else "")
