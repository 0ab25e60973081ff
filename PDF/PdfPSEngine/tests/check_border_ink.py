#!/usr/bin/env python3
"""Ink-mask IoU of a border page rendered by pdftoppm against a cairo
drawing of the same geometry.

usage: check_border_ink.py PDF STYLE VARIANT WIDTH X0 Y0 X1 Y1 PAGEW PAGEH
STYLE: S D B I U (BS/S); the border is black (MK/BC [0]) with no MK/BG.
VARIANT: ops (operators; underline is one line) or dev (device; every
style strokes the whole frame).
Prints the IoU."""
import subprocess, sys, tempfile, os
import cairo
import numpy as np
from PIL import Image

pdf, style, variant = sys.argv[1], sys.argv[2], sys.argv[3]
w, x0, y0, x1, y1, pw, ph = map(float, sys.argv[4:11])
scale = 4  # 288 dpi: thin frames get enough pixels on both sides

with tempfile.TemporaryDirectory() as tmp:
    stem = os.path.join(tmp, "page")
    subprocess.run(["pdftoppm", "-r", str(72 * scale), "-gray", "-singlefile", pdf, stem], check=True)
    page = np.asarray(Image.open(stem + ".pgm"), dtype=np.uint8)

surface = cairo.ImageSurface(cairo.FORMAT_RGB24, int(round(pw * scale)), int(round(ph * scale)))
cr = cairo.Context(surface)
cr.set_source_rgb(1, 1, 1)
cr.paint()
# PDF user space: y up, one unit a point.
cr.transform(cairo.Matrix(scale, 0, 0, -scale, 0, ph * scale))

def frame(points, gray):
    cr.set_source_rgb(gray, gray, gray)
    cr.move_to(*points[0])
    for p in points[1:]:
        cr.line_to(*p)
    cr.close_path()
    cr.fill()

if style in "BI":
    upper = [(x0 + w, y0 + w), (x0 + w, y1 - w), (x1 - w, y1 - w), (x1 - 2 * w, y1 - 2 * w),
             (x0 + 2 * w, y1 - 2 * w), (x0 + 2 * w, y0 + 2 * w)]
    lower = [(x1 - w, y1 - w), (x1 - w, y0 + w), (x0 + w, y0 + w), (x0 + 2 * w, y0 + 2 * w),
             (x1 - 2 * w, y0 + 2 * w), (x1 - 2 * w, y1 - 2 * w)]
    frame(upper, 1.0 if style == "B" else 0.33)
    frame(lower, 0.75 if style == "B" else 0.66)
cr.set_source_rgb(0, 0, 0)
cr.set_line_width(w)
if style == "U" and variant == "ops":
    cr.move_to(x0, y0 + w / 2)
    cr.line_to(x1, y0 + w / 2)
else:
    cr.rectangle(x0 + w / 2, y0 + w / 2, x1 - x0 - w, y1 - y0 - w)
cr.stroke()
data = np.frombuffer(surface.get_data(), dtype=np.uint8).reshape(surface.get_height(), surface.get_stride() // 4, 4)
drawn = data[:, : surface.get_width(), 1]

h = min(page.shape[0], drawn.shape[0])
wd = min(page.shape[1], drawn.shape[1])
a = page[:h, :wd] < 250
b = drawn[:h, :wd] < 250
union = np.logical_or(a, b).sum()
print("%.4f" % ((np.logical_and(a, b).sum() / union) if union else 1.0))
