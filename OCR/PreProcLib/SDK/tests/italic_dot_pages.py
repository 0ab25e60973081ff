#!/usr/bin/env python3
"""Draws the i-dot check pages with the OCR test-page tool: prose in a
tightly tracked italic face (its i's dots lean over the next letter) and the
same face at normal tracking, 300 dpi. Writes <name>.png, <name>.txt with a
line "i x0 y0 x1 y1 nx0 ny0 nx1" (page pixels, top row 0) for every i followed by
a letter of its word (n: that letter), and a list pages.txt of the names.
Usage: italic_dot_pages.py <truth.py> <out dir>"""
import json
import os
import subprocess
import sys

PAGES = [
    ("tight12", "liberation-sans-italic", 12, -0.08, 71),
    ("tight11", "liberation-sans-italic", 11, -0.08, 72),
    ("plain12", "liberation-sans-italic", 12, 0.0, 73),
]


def main(truth, out):
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "pages.txt"), "w") as listing:
        for name, font, size, tracking, seed in PAGES:
            design = {"kind": "prose", "page_in": [6.0, 5.0], "font": font, "size_pt": size, "dpi": 300,
                      "tracking_em": tracking}
            subprocess.run([sys.executable, truth, "page", "--design", json.dumps(design), "--seed", str(seed),
                            "--out", os.path.join(out, name)], check=True, stdout=subprocess.DEVNULL)
            base = os.path.join(out, name)
            with open(base + ".json") as f:
                glyphs = json.load(f)["glyphs"]
            with open(base + ".txt", "w") as boxes:
                for g, n in zip(glyphs, glyphs[1:]):
                    if g["char"] == "i" and n["word"] == g["word"] and n["char"].isalpha():
                        boxes.write("i %d %d %d %d %d %d %d\n" % (*g["box"], *n["box"][:2], n["box"][2]))
            listing.write(f"{name}\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
