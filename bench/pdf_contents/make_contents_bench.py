#!/usr/bin/env python3
"""The contents bench's document, written by python3-fitz: 100 pages of
text, each with two URI links, a link to the next page, a note, a square
and a text field. Usage: make_contents_bench.py OUT.pdf"""
import sys

import fitz

doc = fitz.open()
# This python3-fitz loses its wrappers of pages and annotations dropped early.
keep = []
words = "The quick brown fox jumps over the lazy dog while the engine counts every glyph "
for n in range(100):
    page = doc.new_page(width=612, height=792)
    keep.append(page)
    y = 72
    for line in range(30):
        page.insert_text((72, y), "%d.%d %s" % (n + 1, line + 1, words), fontsize=10)
        y += 14
    page.insert_link({"kind": fitz.LINK_URI, "from": fitz.Rect(72, 60, 200, 74),
                      "uri": "https://example.org/%d/a" % (n + 1)})
    page.insert_link({"kind": fitz.LINK_URI, "from": fitz.Rect(220, 60, 360, 74),
                      "uri": "https://example.org/%d/b" % (n + 1)})
    keep.append(page.add_text_annot((540, 100), "Note on page %d" % (n + 1)))
    keep.append(page.add_rect_annot(fitz.Rect(400, 600, 500, 700)))
    w = fitz.Widget()
    w.field_type = fitz.PDF_WIDGET_TYPE_TEXT
    w.field_name = "Field%d" % (n + 1)
    w.field_value = "Value %d" % (n + 1)
    w.rect = fitz.Rect(72, 650, 272, 680)
    keep.append(page.add_widget(w))
# Links to the next page once every page exists.
for n in range(99):
    doc[n].insert_link({"kind": fitz.LINK_GOTO, "from": fitz.Rect(400, 60, 500, 74), "page": n + 1,
                        "to": fitz.Point(0, 0)})
doc.set_toc([[1, "Page %d" % (n + 1), n + 1] for n in range(0, 100, 10)])
doc.save(sys.argv[1], garbage=3, deflate=True)
