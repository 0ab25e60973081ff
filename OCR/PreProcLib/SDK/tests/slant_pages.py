#!/usr/bin/env python3
"""Draws the word-slant check pages with the OCR test-page tool: prose in
upright faces and in an italic one, at 300 and 200 dpi. Writes <name>.png and a list
pages.txt of "<name> upright|italic".
Usage: slant_pages.py <truth.py> <out dir>"""
import json
import os
import subprocess
import sys

PAGES = [
    ("sans11", "liberation-sans", 11, "upright", 61, 300),
    ("serif11", "liberation-serif", 11, "upright", 62, 300),
    ("dejavu10", "dejavu-sans", 10, "upright", 63, 300),
    ("italic11", "liberation-sans-italic", 11, "italic", 64, 300),
    ("italic9", "liberation-sans-italic", 9, "italic", 65, 300),
    ("sans11_200", "liberation-sans", 11, "upright", 66, 200),
    ("italic11_200", "liberation-sans-italic", 11, "italic", 67, 200),
]


def main(truth, out):
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "pages.txt"), "w") as listing:
        for name, font, size, kind, seed, dpi in PAGES:
            design = {"kind": "prose", "page_in": [5.0, 4.0], "font": font, "size_pt": size, "dpi": dpi}
            subprocess.run([sys.executable, truth, "page", "--design", json.dumps(design), "--seed", str(seed),
                            "--out", os.path.join(out, name)], check=True, stdout=subprocess.DEVNULL)
            listing.write(f"{name} {kind}\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
