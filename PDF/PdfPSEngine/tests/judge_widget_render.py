#!/usr/bin/env python3
"""Judges regenerated appearances with two independent renderers.

usage: judge_widget_render.py iou PDF PAGE X0 Y0 X1 Y1 [PAGE X0 Y0 X1 Y1 ...]
           ink-mask IoU of mutool draw and pdftoppm over each area (one
           line each) with a one-pixel edge tolerance; page contents left
           out so only the appearances are judged; each page drawn once
       judge_widget_render.py inkbox PDF PAGE X0 Y0 X1 Y1 [PAGE X0 Y0 X1 Y1 ...]
           the ink box (pdftoppm, 144 dpi) in PDF points: x0 y0 x1 y1, one
           line each; each page drawn once
       judge_widget_render.py rows PDF PAGE X0 Y0 X1 Y1 R G B
           PDF-space y ranges (bottom top) of row runs holding the colour
       judge_widget_render.py turned PDF PAGE X0 Y0 X1 Y1 U0 V0 U1 V1 ANGLE|mirror [PAGE ...]
           ink-mask IoU of the second area against the first one's ink
           turned counter-clockwise by ANGLE degrees (or mirrored), one
           line each; each page drawn once
Areas are PDF user space (y up) of an unrotated page."""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

DPI = 144
S = DPI / 72.0


def render(tool, pdf, page, tmp, colour=False):
    stem = os.path.join(tmp, tool)
    if tool == "mutool":
        out = stem + (".ppm" if colour else ".pgm")
        subprocess.run(["mutool", "draw", "-q", "-r", str(DPI), "-c", "rgb" if colour else "gray", "-o", out, pdf,
                        str(page)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    else:
        subprocess.run(["pdftoppm", "-r", str(DPI), "-f", str(page), "-l", str(page), "-singlefile"] +
                       ([] if colour else ["-gray"]) + [pdf, stem], check=True, stderr=subprocess.DEVNULL)
        out = stem + (".ppm" if colour else ".pgm")
    return np.asarray(Image.open(out).convert("RGB" if colour else "L"), dtype=np.int32)


def page_height(pdf, page):
    info = subprocess.run(["pdfinfo", "-f", str(page), "-l", str(page), pdf], capture_output=True, text=True).stdout
    for line in info.splitlines():
        if line.startswith("Page") and "size:" in line:
            return float(line.split("size:")[1].split("x")[1].split()[0])
    raise SystemExit("no page size")


def crop(img, ph, x0, y0, x1, y1):
    top, bottom = int(round((ph - y1) * S)), int(round((ph - y0) * S))
    left, right = int(round(x0 * S)), int(round(x1 * S))
    return img[max(top, 0):bottom, max(left, 0):right], left, top


def ink_crop(img):
    ys, xs = np.nonzero(img < 128)
    if len(xs) == 0:
        return None
    return img[ys.min():ys.max() + 1, xs.min():xs.max() + 1]


def turned(img, ph, ref, target, how):
    a = ink_crop(crop(img, ph, *ref)[0])
    b = ink_crop(crop(img, ph, *target)[0])
    if a is None or b is None:
        return 0.0
    pic = Image.fromarray(a.astype(np.uint8))
    if how == "mirror":
        pic = pic.transpose(Image.FLIP_LEFT_RIGHT)
    else:
        pic = pic.rotate(float(how), resample=Image.BILINEAR, expand=True, fillcolor=255)
    c = ink_crop(np.asarray(pic, dtype=np.int32))
    if c is None:
        return 0.0
    c = np.asarray(Image.fromarray(c.astype(np.uint8)).resize((b.shape[1], b.shape[0]), Image.BILINEAR),
                   dtype=np.int32)
    ma, mb = c < 128, b < 128
    return np.logical_and(ma, mb).sum() / max(np.logical_or(ma, mb).sum(), 1)


def iou(drawn, area):
    mu, po, ph = drawn
    a, _, _ = crop(mu, ph, *area)
    b, _, _ = crop(po, ph, *area)
    h, w = min(a.shape[0], b.shape[0]), min(a.shape[1], b.shape[1])
    ma, mb = a[:h, :w] < 200, b[:h, :w] < 200
    # The renderers differ by up to a pixel in glyph edges (anti-aliasing,
    # pixel centres): ink within one pixel of the other mask's ink counts as
    # shared.
    def grown(m):
        g = m.copy()
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                g |= np.roll(np.roll(m, dy, axis=0), dx, axis=1)
        return g
    shared = np.logical_and(ma, grown(mb)).sum() + np.logical_and(mb, grown(ma)).sum()
    total = ma.sum() + mb.sum()
    return 1.0 if total == 0 else shared / total


def groups(size):
    rest = sys.argv[3:]
    if not rest or len(rest) % size:
        raise SystemExit("arguments come in groups of %d" % size)
    return [rest[i:i + size] for i in range(0, len(rest), size)]


def ink_box(img, ph, x0, y0, x1, y1):
    a, left, top = crop(img, ph, x0, y0, x1, y1)
    ys, xs = np.nonzero(a < 250)
    if len(xs) == 0:
        return "empty"
    return "%.2f %.2f %.2f %.2f" % ((left + xs.min()) / S, ph - (top + ys.max() + 1) / S,
                                    (left + xs.max() + 1) / S, ph - (top + ys.min()) / S)


def main():
    mode, pdf = sys.argv[1], sys.argv[2]
    if mode in ("inkbox", "turned"):
        # Several areas in one run: each page drawn (by pdftoppm) once.
        drawn = {}
        with tempfile.TemporaryDirectory() as tmp:
            for g in groups(5 if mode == "inkbox" else 10):
                pg = int(g[0])
                if pg not in drawn:
                    drawn[pg] = (render("poppler", pdf, pg, tmp), page_height(pdf, pg))
                img, ph = drawn[pg]
                box = tuple(map(float, g[1:5]))
                if mode == "inkbox":
                    print(ink_box(img, ph, *box))
                else:
                    print("%.4f" % turned(img, ph, box, list(map(float, g[5:9])), g[9]))
        return
    page = int(sys.argv[3])
    x0, y0, x1, y1 = map(float, sys.argv[4:8])
    ph = page_height(pdf, page)
    with tempfile.TemporaryDirectory() as tmp:
        if mode == "iou":
            import pikepdf
            bare = os.path.join(tmp, "bare.pdf")
            with pikepdf.open(pdf) as doc:
                for p in doc.pages:
                    p.obj.Contents = doc.make_stream(b"")
                doc.save(bare)
            rest = sys.argv[3:]
            if len(rest) % 5:
                raise SystemExit("areas come in fives")
            drawn = {}
            for i in range(0, len(rest), 5):
                pg = int(rest[i])
                area = tuple(map(float, rest[i + 1:i + 5]))
                if pg not in drawn:
                    drawn[pg] = (render("mutool", bare, pg, tmp), render("poppler", bare, pg, tmp),
                                 page_height(pdf, pg))
                print("%.4f" % iou(drawn[pg], area))
        elif mode == "rows":
            want = np.array([float(v) for v in sys.argv[8:11]]) * 255
            a, left, top = crop(render("poppler", pdf, page, tmp, colour=True), ph, x0, y0, x1, y1)
            hit = (np.abs(a - want) <= 6).all(axis=2).mean(axis=1) > 0.5
            runs, start = [], None
            for i, v in enumerate(list(hit) + [False]):
                if v and start is None:
                    start = i
                elif not v and start is not None:
                    runs.append((start, i))
                    start = None
            print(" ".join("%.2f %.2f" % (ph - (top + e) / S, ph - (top + s) / S) for s, e in runs) or "none")


main()
