#!/usr/bin/env python3
"""Draws the OCR test pages for whole-page segmentation with the OCR
test-page tool: one and two columns, and pages with a running header, a
title, a footer and pictures added above and below the body. Writes beside
each PNG a plain summary of its truth (boxes top-down, x1 y1 exclusive):
  size W H
  column <id> x0 y0 x1 y1
  line <id> <paragraph> <column> x0 y0 x1 y1
  glyph <line> x0 y0 x1 y1
  picture x0 y0 x1 y1
  header x0 y0 x1 y1     (small print at the top of the page)
  title x0 y0 x1 y1      (large bold print)
  footer x0 y0 x1 y1     (small print at the bottom of the page)
  leader <line>          (a line with a dot leader before a number)
Usage: segment_pages.py <truth.py> <out dir>"""
import json
import os
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFont

PAGES = [
    ("one-column", {"kind": "prose", "font": "liberation-serif", "size_pt": 11, "dpi": 300,
                    "page_in": [5.0, 5.0]}, 61, False),
    ("two-columns", {"kind": "prose", "font": "dejavu-sans", "size_pt": 10, "dpi": 300, "columns": 2,
                     "gutter_in": 0.34, "page_in": [7.0, 5.0]}, 62, False),
    ("two-columns-small", {"kind": "prose", "font": "liberation-sans", "size_pt": 9, "dpi": 200, "columns": 2,
                           "gutter_in": 0.3, "page_in": [7.0, 5.0]}, 63, False),
    ("headed", {"kind": "prose", "font": "liberation-serif", "size_pt": 11, "dpi": 300,
                "page_in": [6.0, 4.5], "margin_in": 0.25}, 71, True),
    ("headed-columns", {"kind": "prose", "font": "dejavu-serif", "size_pt": 10, "dpi": 300, "columns": 2,
                        "gutter_in": 0.4, "page_in": [7.0, 4.5], "margin_in": 0.25}, 72, True),
    ("headed-pictures", {"kind": "mixed", "font": "liberation-sans", "size_pt": 11, "dpi": 300,
                         "page_in": [6.0, 5.0], "margin_in": 0.25}, 73, True),
]

HEADER = "Journal of Applied Page Studies, Volume 12, Number 3"
TITLE = "Notes on Reading Order"
FOOTER = "Printed in the proceedings of the working group; page 17 of 42"


def draw(truth, base, design, seed):
    subprocess.run([sys.executable, truth, "page", "--design", json.dumps(design), "--seed", str(seed),
                    "--out", base], check=True, stdout=subprocess.DEVNULL)
    with open(base + ".json") as f:
        return json.load(f)


def add_furniture(base, t, sources):
    """Puts a running header (small print) and a title above the body and a
    footer below it, close to the text as printed pages have them; moves the
    truth down by the added top."""
    img = Image.open(base + ".png").convert("L")
    w, h = img.size
    dpi = t["dpi"]
    top, bottom = int(0.8 * dpi), int(0.4 * dpi)
    page = Image.new("L", (w, h + top + bottom), 255)
    page.paste(img, (0, top))
    d = ImageDraw.Draw(page)
    small = ImageFont.truetype(sources.font_path("liberation-sans"), int(round(5.5 * dpi / 72)))
    big = ImageFont.truetype(sources.font_path("liberation-serif-bold"), int(round(20 * dpi / 72)))
    m = int(t["design"]["margin_in"] * dpi)
    header = d.textbbox((m, int(0.2 * dpi)), HEADER, font=small)
    d.text((m, int(0.2 * dpi)), HEADER, font=small, fill=0)
    tw = d.textbbox((0, 0), TITLE, font=big)
    tx = (w - (tw[2] - tw[0])) // 2
    title = d.textbbox((tx, int(0.4 * dpi)), TITLE, font=big)
    d.text((tx, int(0.4 * dpi)), TITLE, font=big, fill=0)
    fy = top + h - int(0.1 * dpi)
    footer = d.textbbox((m, fy), FOOTER, font=small)
    d.text((m, fy), FOOTER, font=small, fill=0)
    page.point(lambda v: 0 if v < 128 else 255).save(base + ".png")

    def move(box):
        return [box[0], box[1] + top, box[2], box[3] + top]
    for group in ("columns", "lines", "glyphs", "pictures"):
        for item in t[group]:
            if item.get("box"):
                item["box"] = move(item["box"])
    t["height"] = h + top + bottom
    return {"header": list(header), "title": list(title), "footer": list(footer)}


def main(truth, out):
    sys.path.insert(0, os.path.dirname(truth))
    from ocrtruth import sources
    os.makedirs(out, exist_ok=True)
    for name, design, seed, furnished in PAGES:
        base = os.path.join(out, name)
        t = draw(truth, base, design, seed)
        while design["kind"] == "mixed" and not t["pictures"]:
            seed += 1
            t = draw(truth, base, design, seed)
        extra = add_furniture(base, t, sources) if furnished else {}
        with open(base + ".txt", "w") as f:
            f.write("size %d %d\n" % (t["width"], t["height"]))
            for c in t["columns"]:
                if c["box"]:
                    f.write("column %d %d %d %d %d\n" % ((c["id"],) + tuple(c["box"])))
            for line in t["lines"]:
                f.write("line %d %d %d %d %d %d %d\n" % (
                    (line["id"], line["paragraph"], line["column"]) + tuple(line["box"])))
            for g in t["glyphs"]:
                f.write("glyph %d %d %d %d %d\n" % ((g["line"],) + tuple(g["box"])))
            for p in t["pictures"]:
                f.write("picture %d %d %d %d\n" % tuple(p["box"]))
            for r in t["rules"]:
                if r.get("kind") == "leader" and r.get("line") is not None:
                    f.write("leader %d\n" % r["line"])
            for kind, box in extra.items():
                f.write("%s %d %d %d %d\n" % ((kind,) + tuple(box)))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
