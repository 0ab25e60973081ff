#!/usr/bin/env python3
"""Draws the monospace check pages (four monospace fonts, one tightly
tracked, and a proportional page for comparison) with the OCR test-page tool
and writes beside each PNG a plain summary (top-down pixels, x1 y1 exclusive):
  size W H
  mono 0|1 <cell width px>
  line <id> <pen x0> <baseline y> <x-height> <last pen x>
  cell <line> <x>          every glyph cell's left and right pen edge
  glyph <line> x0 y0 x1 y1
Usage: mono_pages.py <truth.py> <out dir>"""
import json
import os
import sys

PAGES = [
    ("liberation-mono", {"font": "liberation-mono", "size_pt": 12}, 41, 0.0),
    ("dejavu-sans-mono", {"font": "dejavu-sans-mono", "size_pt": 11}, 42, 0.0),
    ("nimbus-mono", {"font": "nimbus-mono", "size_pt": 12}, 43, 0.0),
    ("free-mono", {"font": "free-mono", "size_pt": 12}, 44, 0.0),
    ("tight-mono", {"font": "liberation-mono", "size_pt": 12}, 45, -0.1),
    ("serif-prose", {"font": "liberation-serif", "size_pt": 12}, 46, 0.0),
]
MONO = {"liberation-mono", "dejavu-sans-mono", "nimbus-mono", "free-mono"}


def main(truth, out):
    sys.path.insert(0, os.path.dirname(os.path.abspath(truth)))
    from ocrtruth import corpus, render, sources
    from ocrtruth.render import CACHE
    # Tracking closes up the word spaces too, so a tracked monospace line
    # stays on one grid of cells (the tool's own gap is one untracked space).
    plain = render.Page.line_of_words

    def tracked(self, words, path, px, x, baseline, tracking, para, column, underline=frozenset(), font_name="",
                size_pt=0.0, gap=None):
        if gap is None and tracking:
            gap = CACHE.font(path, px).getlength(" ") + 2 * tracking
        return plain(self, words, path, px, x, baseline, tracking, para, column, underline, font_name, size_pt, gap)

    render.Page.line_of_words = tracked
    # FreeMono is not one of the corpus fonts; named here for these pages only.
    sources.FONTS.setdefault("free-mono", "/usr/share/fonts/truetype/freefont/FreeMono.ttf")
    os.makedirs(out, exist_ok=True)
    for name, font, seed, tracking_em in PAGES:
        path = sources.font_path(font["font"])
        if path is None:
            continue
        design = {"kind": "prose", "dpi": 300, "page_in": [5.0, 4.0], "tracking_em": tracking_em}
        design.update(font)
        base = os.path.join(out, name)
        t = corpus.make_page(design, seed, base, [], True, ".png")
        px = max(4, int(round(design["size_pt"] * 300 / 72.0)))
        f = CACHE.font(path, px)
        tracking = tracking_em * px
        space = f.getlength(" ") + 2 * tracking
        with open(base + ".txt", "w") as o:
            o.write("size %d %d\n" % (t["width"], t["height"]))
            o.write("mono %d %.3f\n" % (font["font"] in MONO, f.getlength("M") + tracking))
            words = {}
            for w in t["words"]:
                words.setdefault(w["line"], []).append(w)
            for line in t["lines"]:
                (x0, y0), _ = line["baseline"]
                pen = x0
                cells = []
                for w in words.get(line["id"], []):
                    for i in range(len(w["text"])):
                        cx = pen + f.getlength(w["text"][:i]) + tracking * i
                        cells += [cx, cx + f.getlength(w["text"][i])]
                    pen = pen + f.getlength(w["text"]) + tracking * max(0, len(w["text"]) - 1) + space
                o.write("line %d %.3f %.3f %d %.3f\n" % (line["id"], x0, y0, line["x_height"], pen - space))
                for c in cells:
                    o.write("cell %d %.3f\n" % (line["id"], c))
            for g in t["glyphs"]:
                o.write("glyph %d %d %d %d %d\n" % (g["line"], g["box"][0], g["box"][1], g["box"][2], g["box"][3]))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
