#!/usr/bin/env python3
"""Judges stored rich-text appearances with two independent renderers.

usage: judge_rich_text.py ssim PDF      blurred SSIM of page 1 rendered by
                                        mutool draw and pdftoppm (gray, 144 dpi)
       judge_rich_text.py ink PDF R G B pixels of page 1 (pdftoppm, colour)
                                        within 60 of the colour, per renderer:
                                        "poppler mutool"
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageFilter

DPI = 144


def render(tool, pdf, tmp, colour):
    stem = os.path.join(tmp, tool)
    out = stem + (".ppm" if colour else ".pgm")
    if tool == "mutool":
        subprocess.run(["mutool", "draw", "-q", "-r", str(DPI), "-c", "rgb" if colour else "gray", "-o", out, pdf, "1"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    else:
        subprocess.run(["pdftoppm", "-r", str(DPI), "-f", "1", "-l", "1", "-singlefile"] + ([] if colour else ["-gray"]) +
                       [pdf, stem], check=True, stderr=subprocess.DEVNULL)
    return Image.open(out).convert("RGB" if colour else "L")


def box(a, k=7):
    c = np.cumsum(np.cumsum(np.pad(a, ((1, 0), (1, 0))), 0), 1)
    return (c[k:, k:] - c[:-k, k:] - c[k:, :-k] + c[:-k, :-k]) / (k * k)


def ssim(a, b):
    a = np.asarray(a.filter(ImageFilter.GaussianBlur(1.5)), dtype=np.float64)
    b = np.asarray(b.filter(ImageFilter.GaussianBlur(1.5)), dtype=np.float64)
    h, w = min(a.shape[0], b.shape[0]), min(a.shape[1], b.shape[1])
    a, b = a[:h, :w], b[:h, :w]
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    ma, mb = box(a), box(b)
    va, vb = box(a * a) - ma * ma, box(b * b) - mb * mb
    cov = box(a * b) - ma * mb
    s = ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2))
    return float(s.mean())


def main():
    mode, pdf = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        if mode == "ssim":
            print("%.4f" % ssim(render("poppler", pdf, tmp, False), render("mutool", pdf, tmp, False)))
        elif mode == "ink":
            want = np.array([int(v) for v in sys.argv[3:6]])
            counts = []
            for tool in ("poppler", "mutool"):
                img = np.asarray(render(tool, pdf, tmp, True), dtype=np.int32)
                counts.append(int((np.abs(img - want).max(axis=2) < 60).sum()))
            print(*counts)


if __name__ == "__main__":
    main()
