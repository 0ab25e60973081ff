#!/usr/bin/python3
"""svg_text.py SVG: the text a reader of the SVG gets, one line per text
element in document order; exits 1 when a tspan's x list is not as long as
its characters."""
import sys

from lxml import etree

SVG = "{http://www.w3.org/2000/svg}"

tree = etree.parse(sys.argv[1])
for text in tree.iter(SVG + "text"):
    for span in text.iter(SVG + "tspan"):
        if len((span.get("x") or "").split()) != len(span.text or ""):
            print("x list of %r has %d values" % (span.text, len((span.get("x") or "").split())))
            sys.exit(1)
    print("".join(text.itertext()))
