#!/usr/bin/env python3
"""Advances (em) of each
line's characters of the named-font fixture, read by fontTools from the face
that stands in for the name: the metric-compatible Liberation faces, and for
Symbol the face fontconfig gives. Usage: named_font_advances.py LINES.txt
Prints per line: NAME<TAB>ADVANCE ADVANCE ..."""
import subprocess
import sys

from fontTools.ttLib import TTFont

LIBERATION = "/usr/share/fonts/truetype/liberation2/"
FACES = {"Arial": "LiberationSans-Regular.ttf", "TimesNewRoman": "LiberationSerif-Regular.ttf",
         "CourierNew": "LiberationMono-Regular.ttf", "Helvetica-Bold": "LiberationSans-Bold.ttf"}
# The Symbol encoding's glyph names of the fixture's codes (a symbolic face
# is looked up by glyph name).
SYMBOL_GLYPHS = {"a": "alpha", "b": "beta", "g": "gamma", "d": "delta", "p": "pi", "W": "Omega"}

for line in open(sys.argv[1], encoding="utf-8"):
    name, text = line.rstrip("\n").split("\t")
    if name in FACES:
        path = LIBERATION + FACES[name]
    elif name == "Symbol":
        path = subprocess.run(["fc-match", "-f", "%{file}", "Symbol"], capture_output=True, text=True,
                              check=True).stdout
    else:
        continue
    font = TTFont(path)
    cmap, upem = font.getBestCmap(), font["head"].unitsPerEm
    cells = []
    for ch in text:
        glyph = SYMBOL_GLYPHS[ch] if name == "Symbol" else cmap[ord(ch)]
        adv = font["hmtx"][glyph][0]
        cells.append("%r" % (adv / upem))
    print(name + "\t" + " ".join(cells))
