#!/usr/bin/env python3
"""Draws two lines of Charis Regular 10 pt whose k leg serif touches the next
i's serif: usage touching_ki_page.py OUT.png DPI"""
import sys

from PIL import Image, ImageDraw, ImageFont

LINES = ["the kilo of kiln and skill kilo", "a skilled kilometre kind kilo"]

dpi = int(sys.argv[2])
font = ImageFont.truetype("/usr/share/fonts/truetype/charis/CharisSIL-Regular.ttf", round(10 * dpi / 72))
page = Image.new("L", (5 * dpi, 2 * dpi), 255)
draw = ImageDraw.Draw(page)
for i, line in enumerate(LINES):
    draw.text((dpi // 5, dpi // 4 + i * round(16 * dpi / 72)), line, font=font, fill=0)
page.save(sys.argv[1])
