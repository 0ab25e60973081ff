#!/usr/bin/env python3
"""A text PDF of N letter pages (reportlab): 11-point Helvetica lines of
prose, a heading per page and a page number, as a report prints.

usage: make_text_pdf.py PAGES OUT.pdf"""
import sys

from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas

WORDS = ("the quick brown fox jumps over lazy dogs while seven wizards quietly judge boxing matches "
         "under a pale autumn sky and every reader turns another page of this long report").split()


def main():
    pages, out = int(sys.argv[1]), sys.argv[2]
    c = canvas.Canvas(out, pagesize=letter)
    c.setTitle("Text pages")
    seed = 1
    for p in range(pages):
        c.setFont("Helvetica-Bold", 16)
        c.drawString(72, 730, "Chapter %d" % (p + 1))
        t = c.beginText(72, 700)
        t.setFont("Helvetica", 11)
        for _ in range(48):
            line = []
            while sum(len(w) + 1 for w in line) < 84:
                seed = (seed * 1103515245 + 12345) % 2147483648
                line.append(WORDS[seed % len(WORDS)])
            t.textLine(" ".join(line))
        c.drawText(t)
        c.setFont("Helvetica", 9)
        c.drawCentredString(306, 40, str(p + 1))
        c.showPage()
    c.save()


if __name__ == "__main__":
    main()
