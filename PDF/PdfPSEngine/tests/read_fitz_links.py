#!/usr/bin/env python3
"""What python3-fitz reads of a PDF: "uri PAGE URI x0 y0 x1 y1" for each URI
link (PDF user space, y upwards) and "sig PAGE x0 y0 x1 y1" for each
signature widget (page space, y downwards). Usage: read_fitz_links.py FILE"""
import sys

import fitz

doc = fitz.open(sys.argv[1])
# This python3-fitz loses its wrappers of pages and widgets dropped early.
keep = []
for n in range(doc.page_count):
    page = doc.load_page(n)
    keep.append(page)
    height = page.mediabox.y1
    for link in page.get_links():
        if link.get("kind") == fitz.LINK_URI and link.get("uri"):
            r = link["from"]
            print("uri", n + 1, link["uri"], r.x0, height - r.y1, r.x1, height - r.y0)
    for w in page.widgets():
        keep.append(w)
        if w.field_type == fitz.PDF_WIDGET_TYPE_SIGNATURE:
            r = w.rect
            print("sig", n + 1, r.x0, r.y0, r.x1, r.y1)
