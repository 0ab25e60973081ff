#!/usr/bin/env python3
"""Draws the orientation check pages with the OCR test-page tool: prose in
ten faces, some skewed. Writes <out>/pages.txt with one line per page:
  <name> <skew in degrees>
Usage: orientation_pages.py <truth.py> <out dir>"""
import json
import os
import subprocess
import sys

FACES = ["liberation-serif", "liberation-sans", "dejavu-serif", "dejavu-sans", "noto-serif", "noto-sans",
         "nimbus-roman", "free-sans", "carlito", "caladea"]
SKEWS = [0.0, 1.5, -2.0, 0.0, 2.5, -1.0, 0.0, 3.0, -2.5, 0.0]


def main(truth, out):
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "pages.txt"), "w") as listing:
        for i, (face, skew) in enumerate(zip(FACES, SKEWS)):
            design = {"kind": "prose", "font": face, "size_pt": 11, "dpi": 200, "page_in": [4.5, 4.0],
                      "skew_deg": skew}
            base = os.path.join(out, "page%02d" % i)
            subprocess.run([sys.executable, truth, "page", "--design", json.dumps(design), "--seed", str(40 + i),
                            "--out", base], check=True, stdout=subprocess.DEVNULL)
            listing.write("page%02d %.2f\n" % (i, skew))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
