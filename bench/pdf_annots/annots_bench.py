#!/usr/bin/python3
"""make OUTDIR: writes OUTDIR/bench.pdf, 200 pages of 10 annotations each
(notes, squares, circles, lines, polygons, ink, highlights, stamps).
read FILE: reads every annotation's rectangle, colours, border, vertices and
texts with python3-fitz and prints the milliseconds from open to the end."""
import os
import sys
import time

import fitz

# This fitz build loses its wrappers when objects are collected early.
KEEP = []


def make(out):
    os.makedirs(out, exist_ok=True)
    target = os.path.join(out, "bench.pdf")
    if os.path.exists(target):
        return
    doc = fitz.open()
    for n in range(200):
        page = doc.new_page(width=612, height=792)
        KEEP.append(page)
        y = 40 + (n % 7) * 10
        annots = [page.add_text_annot((40, y), "note %d" % n),
                  page.add_rect_annot(fitz.Rect(80, y, 160, y + 40)),
                  page.add_circle_annot(fitz.Rect(180, y, 260, y + 40)),
                  page.add_line_annot((40, 200), (300, 260)),
                  page.add_polygon_annot([(40, 300), (90, 360), (140, 300)]),
                  page.add_polyline_annot([(200, 300), (250, 360), (300, 300), (350, 360)]),
                  page.add_ink_annot([[(40, 400), (60, 420), (80, 400)], [(100, 400), (120, 430)]]),
                  page.add_highlight_annot(fitz.Rect(40, 500, 200, 515)),
                  page.add_underline_annot(fitz.Rect(40, 520, 200, 535)),
                  page.add_stamp_annot(fitz.Rect(300, 600, 420, 640), stamp=n % 14)]
        for i, a in enumerate(annots):
            KEEP.append(a)
            a.set_info(title="Author %d" % i, subject="Subject %d" % n)
            a.update()
    doc.save(target + ".part")
    os.rename(target + ".part", target)


def read(path):
    started = time.perf_counter()
    doc = fitz.open(path)
    KEEP.append(doc)
    count = 0
    for page in doc:
        KEEP.append(page)
        for annot in page.annots():
            KEEP.append(annot)
            _ = (annot.rect, annot.colors, annot.border, annot.vertices, annot.info)
            count += 1
    print("%.3f %d" % ((time.perf_counter() - started) * 1000, count))


if __name__ == "__main__":
    make(sys.argv[2]) if sys.argv[1] == "make" else read(sys.argv[2])
