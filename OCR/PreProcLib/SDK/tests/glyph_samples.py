#!/usr/bin/env python3
"""Renders isolated glyphs of Debian fonts as bitmaps for the classifier tests.

usage: glyph_samples.py OUTPUT FONT_LIST SIZES [CHARS]
  FONT_LIST  comma-separated font file names (searched under /usr/share/fonts)
  SIZES      comma-separated point sizes, rendered at 300 dpi

Output: one record per glyph,
  "glyph <font index> <size> <char code> <width> <height> <baseline row> <x-height px>"
followed by <height> lines of '0'/'1' (row 0 at the top); a font that is not
installed is reported on a line "missing <name>" and skipped.
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

DEFAULT_CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


def find_font(name):
    for root, _dirs, files in os.walk("/usr/share/fonts"):
        if name in files:
            return os.path.join(root, name)
    return None


def main():
    output, font_list, sizes = sys.argv[1], sys.argv[2].split(","), [float(s) for s in sys.argv[3].split(",")]
    chars = sys.argv[4] if len(sys.argv) > 4 else DEFAULT_CHARS
    with open(output, "w") as out:
        for index, name in enumerate(font_list):
            path = find_font(name)
            if path is None:
                out.write("missing %s\n" % name)
                continue
            for size in sizes:
                pixels = int(round(size * 300 / 72))
                font = ImageFont.truetype(path, pixels)
                x_height = -font.getbbox("x", anchor="ls")[1]
                for ch in chars:
                    margin = 4
                    left, top, right, bottom = font.getbbox(ch, anchor="ls")
                    width, height = right - left + 2 * margin, bottom - top + 2 * margin
                    image = Image.new("L", (width, height), 255)
                    draw = ImageDraw.Draw(image)
                    origin = (margin - left, margin - top)
                    draw.text(origin, ch, font=font, fill=0, anchor="ls")
                    data = image.load()
                    out.write("glyph %d %g %d %d %d %d %d\n" % (index, size, ord(ch), width, height, origin[1], x_height))
                    for y in range(height):
                        out.write("".join("1" if data[x, y] < 128 else "0" for x in range(width)))
                        out.write("\n")


if __name__ == "__main__":
    main()
