#!/usr/bin/python3
"""The plot-area fill and line of every chart of an XLSX file, one line per
chart ("plot FILL LINE", each an RRGGBB colour or "none"), sorted.

usage: xlsx_chart_fills.py BOOK.xlsx OUT.txt
"""
import sys
import zipfile

from lxml import etree

C = "http://schemas.openxmlformats.org/drawingml/2006/chart"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"


def colour(node):
    if node is None or node.find("{%s}noFill" % A) is not None:
        return "none"
    solid = node.find("{%s}solidFill/{%s}srgbClr" % (A, A))
    return solid.get("val").upper() if solid is not None else "auto"


lines = []
with zipfile.ZipFile(sys.argv[1]) as book:
    for name in sorted(book.namelist()):
        if not (name.startswith("xl/charts/chart") and name.endswith(".xml")):
            continue
        root = etree.fromstring(book.read(name))
        plot = root.find(".//{%s}plotArea" % C)
        sppr = plot.find("{%s}spPr" % C) if plot is not None else None
        fill = colour(sppr) if sppr is not None else "auto"
        line = colour(sppr.find("{%s}ln" % A)) if sppr is not None else "auto"
        lines.append("plot %s %s" % (fill, line))
with open(sys.argv[2], "w") as out:
    out.write("".join(l + "\n" for l in sorted(lines)))
