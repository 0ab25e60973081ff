#!/usr/bin/env python3
"""Reference figures for the rich-text layout, from the font files alone.

  advances FONT TEXT   one line per character: glyph id, advance in em
  bottom FONT CHAR     lowest point of the character's glyph in em
  shape FONT DIR TEXT  hb-shape of TEXT (DIR ltr/rtl) at 640 units per em,
                       the shaper's grid: glyph id, x advance, x offset,
                       y offset in em, in visual order
"""
import json
import subprocess
import sys

from fontTools.ttLib import TTFont


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "shape":
        direction, text = sys.argv[3], sys.argv[4]
        out = subprocess.run(["hb-shape", "--font-funcs=ft", "--font-size=640", "--output-format=json",
                              "--no-glyph-names", "--direction=" + direction, path, text],
                             check=True, capture_output=True, text=True).stdout
        for g in json.loads(out):
            print(g["g"], g["ax"] / 640.0, g["dx"] / 640.0, g["dy"] / 640.0)
        return
    font = TTFont(path)
    upem = font["head"].unitsPerEm
    cmap = font.getBestCmap()
    if mode == "advances":
        for ch in sys.argv[3]:
            name = cmap.get(ord(ch), ".notdef")
            print(font.getGlyphID(name), font["hmtx"][name][0] / upem)
    elif mode == "bottom":
        glyf = font["glyf"]
        g = glyf[cmap[ord(sys.argv[3])]]
        g.recalcBounds(glyf)
        print(g.yMin / upem)


if __name__ == "__main__":
    main()
