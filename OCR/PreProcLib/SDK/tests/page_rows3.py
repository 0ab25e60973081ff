#!/usr/bin/env python3
"""Draws the page row-making check pages (underlines through descenders,
bold type, two columns, specks) with the OCR test-page tool and writes beside
each PNG a plain summary of its truth (top-down pixels, x1 y1 exclusive):
  size W H
  column x0 y0 x1 y1
  line <id> <baseline x0 y0 x1 y1> <x-height>
  glyph <line> x0 y0 x1 y1
  underline x0 y0 x1 y1
  rule x0 y0 x1 y1
Usage: page_rows3.py <truth.py> <out dir>"""
import json
import os
import subprocess
import sys

PAGES = [
    ("underlined", {"kind": "prose", "font": "liberation-sans", "size_pt": 12, "dpi": 300, "page_in": [5.0, 4.0],
                    "underline": 0.4}, 31),
    ("bold-columns", {"kind": "prose", "font": "liberation-serif-bold", "size_pt": 10, "dpi": 300,
                      "page_in": [6.0, 5.0], "columns": 2, "underline": 0.2, "specks": 40}, 32),
    ("mixed", {"kind": "mixed", "font": "liberation-sans", "size_pt": 11, "dpi": 300, "page_in": [6.0, 9.0]}, 5),
    ("struck", {"kind": "prose", "font": "dejavu-serif", "size_pt": 12, "dpi": 300, "page_in": [5.0, 4.0]}, 34),
]


def strike(base, t):
    """Draws 3-pixel rules through the x-height of every third line (and
    records them as rules of the truth)."""
    from PIL import Image, ImageDraw
    image = Image.open(base + ".png").convert("L")
    draw = ImageDraw.Draw(image)
    for line in t["lines"][::3]:
        (x0, y0), (x1, y1) = line["baseline"]
        y = int(round(y0 - line["x_height"] / 2))
        box = [int(line["box"][0]), y - 1, int(line["box"][2]), y + 2]
        draw.rectangle([box[0], box[1], box[2] - 1, box[3] - 1], fill=0)
        t["rules"].append({"kind": "rule", "box": box})
    image.save(base + ".png")


def main(truth, out):
    os.makedirs(out, exist_ok=True)
    names = []
    for name, design, seed in PAGES:
        base = os.path.join(out, name)
        subprocess.run([sys.executable, truth, "page", "--design", json.dumps(design), "--seed", str(seed),
                        "--out", base], check=True, stdout=subprocess.DEVNULL)
        with open(base + ".json") as f:
            t = json.load(f)
        if name == "struck":
            strike(base, t)
        with open(base + ".txt", "w") as f:
            f.write("size %d %d\n" % (t["width"], t["height"]))
            for c in t["columns"]:
                f.write("column %d %d %d %d\n" % tuple(c["box"]))
            for line in t["lines"]:
                (x0, y0), (x1, y1) = line["baseline"]
                f.write("line %d %.3f %.3f %.3f %.3f %d\n" % (line["id"], x0, y0, x1, y1, line["x_height"]))
            for g in t["glyphs"]:
                if g.get("faint") or g["char"].isspace():
                    continue
                f.write("glyph %d %d %d %d %d\n" % (g["line"], *g["box"]))
            for r in t["rules"]:
                if r["kind"] in ("underline", "rule"):
                    f.write("%s %d %d %d %d\n" % (r["kind"], *r["box"]))
        names.append(name)
    with open(os.path.join(out, "pages.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
