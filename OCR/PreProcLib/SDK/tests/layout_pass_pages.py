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
  frame x0 y0 x1 y1      (a drawn frame around the text)
  label x0 y0 x1 y1      (a chart label, ink box)
Usage: layout_pass_pages.py <truth.py> <out dir>"""
import json
import os
import subprocess
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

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
    # Text in a drawn frame, and a chart of scattered labels below the text.
    ("framed", {"kind": "prose", "font": "liberation-serif", "size_pt": 11, "dpi": 300,
                "page_in": [5.0, 4.0]}, 67),
    ("chart", {"kind": "prose", "font": "liberation-sans", "size_pt": 10, "dpi": 300,
               "page_in": [5.0, 3.0]}, 68),
    # Justified columns set close (0.1 and 0.08 in): the gutter is about as
    # wide as the widest word spaces of their lines. Seed 69's top rows have
    # too few ragged rows below them within the gutter's reach.
    ("narrow-gutter-200", {"kind": "prose", "font": "liberation-serif", "size_pt": 10, "dpi": 200, "columns": 2,
                           "gutter_in": 0.1, "justify": True, "page_in": [6.0, 5.0]}, 1),
    ("narrow-gutter-200-69", {"kind": "prose", "font": "liberation-serif", "size_pt": 10, "dpi": 200, "columns": 2,
                              "gutter_in": 0.1, "justify": True, "page_in": [6.0, 5.0]}, 69),
    ("narrow-gutter-300", {"kind": "prose", "font": "liberation-serif", "size_pt": 10, "dpi": 300, "columns": 2,
                           "gutter_in": 0.08, "justify": True, "page_in": [6.0, 5.0]}, 70),
]


def add_frame(base, t):
    """A 4-px frame half-way between the text and the page edge."""
    img = Image.open(base + ".png").convert("L")
    d = ImageDraw.Draw(img)
    x0, y0, x1, y1 = 75, 75, t["width"] - 76, t["height"] - 76
    d.rectangle([x0, y0, x1, y1], outline=0, width=4)
    img.save(base + ".png")
    return [[x0, y0, x1 + 1, y1 + 1]]


def add_chart(base, t, seed):
    """Extends the page by 2 in at the bottom with two axes and 40 number
    labels scattered over the plot; returns the axes and the label boxes."""
    img = Image.open(base + ".png").convert("L")
    w, h = img.size
    extra = 600
    page = Image.new("L", (w, h + extra), 255)
    page.paste(img, (0, 0))
    d = ImageDraw.Draw(page)
    rng = np.random.default_rng(seed)
    ox, oy = 200, h + extra - 80
    d.rectangle([ox, h + 60, ox + 3, oy], fill=0)           # y axis
    d.rectangle([ox, oy - 3, w - 150, oy], fill=0)           # x axis
    rules = [[ox, h + 60, ox + 4, oy + 1], [ox, oy - 3, w - 149, oy + 1]]
    sys.path.insert(0, os.path.dirname(sys.argv[1]))
    from ocrtruth import sources
    font = ImageFont.truetype(sources.font_path("liberation-sans"), 30)
    labels = []
    placed = []
    while len(labels) < 40:
        text = "%d" % rng.integers(1, 999)
        x = int(rng.uniform(ox + 30, w - 260))
        y = int(rng.uniform(h + 80, oy - 60))
        box = d.textbbox((x, y), text, font=font)
        if any(not (box[2] + 20 < b[0] or b[2] + 20 < box[0] or box[3] + 20 < b[1] or b[3] + 20 < box[1])
               for b in placed):
            continue
        d.text((x, y), text, font=font, fill=0)
        placed.append(box)
        labels.append(list(box))
    page.point(lambda v: 0 if v < 128 else 255).save(base + ".png")
    t["height"] = h + extra
    return rules, labels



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
        frames, labels = [], []
        if name == "framed":
            frames = add_frame(base, t)
        if name == "chart":
            axes, labels = add_chart(base, t, seed)
            t["rules"] = t["rules"] + [{"box": a} for a in axes]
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
            for r in frames:
                f.write("frame %d %d %d %d\n" % tuple(r))
            for r in labels:
                f.write("label %d %d %d %d\n" % tuple(r))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
