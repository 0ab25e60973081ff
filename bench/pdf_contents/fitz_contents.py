#!/usr/bin/env python3
"""The anchor of the contents bench: python3-fitz collecting, page by page,
every character with its box, the links, the annotations and the widgets.
Usage: fitz_contents.py FILE (prints the counts)"""
import sys

import fitz

doc = fitz.open(sys.argv[1])
# This python3-fitz loses its wrappers of pages and annotations dropped early.
keep = []
chars = links = annots = widgets = 0
for n in range(doc.page_count):
    page = doc.load_page(n)
    keep.append(page)
    for block in page.get_text("rawdict")["blocks"]:
        for line in block.get("lines", []):
            for span in line["spans"]:
                chars += len(span["chars"])
    links += len(page.get_links())
    items = list(page.annots())
    keep += items
    annots += len(items)
    items = [w for w in page.widgets() if w.field_name]
    keep += items
    widgets += len(items)
toc = len(doc.get_toc())
print(chars, links, annots, widgets, toc)
