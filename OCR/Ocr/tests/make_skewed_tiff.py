#!/usr/bin/env python3
"""Draws a multi-page TIFF of text lines turned by a known angle.

make_skewed_tiff.py OUT PAGES ANGLE_DEGREES
Pages are A4 at 200 dpi, black and white (Group 4), each with lines of
words in DejaVu Sans; the page content is turned counter-clockwise by the
angle (PIL's sense), white filling the corners.
"""
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def page(number, angle):
    width, height = 1654, 2339
    image = Image.new("L", (width, height), 255)
    draw = ImageDraw.Draw(image)
    font = ImageFont.truetype(FONT, 44)
    for line in range(14):
        text = "Page %d line %d quick brown foxes jump over lazy dogs" % (number, line + 1)
        draw.text((160, 300 + line * 110), text, fill=0, font=font)
    turned = image.rotate(angle, resample=Image.BICUBIC, fillcolor=255)
    return turned.point(lambda v: 255 if v > 128 else 0).convert("1")


def main():
    out, pages, angle = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    images = [page(n + 1, angle) for n in range(pages)]
    images[0].save(out, save_all=True, append_images=images[1:], compression="group4", dpi=(200, 200))


if __name__ == "__main__":
    main()
