#!/usr/bin/python3
"""Prints the drawing objects of an XLSX workbook (LibreOffice's conversion
of an XLS fixture), one per line, in the form the drawing test prints ours:
top-level anchors with their kind (shape preset, picture, group and its
child count) and text, then the comment texts.

usage: xlsx_drawings.py WORKBOOK.xlsx OUTPUT
"""
import sys
import zipfile

from lxml import etree

NS = {"xdr": "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing",
      "a": "http://schemas.openxmlformats.org/drawingml/2006/main",
      "s": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}


def kind(node):
    tag = etree.QName(node).localname
    if tag == "pic":
        return "picture"
    if tag == "grpSp":
        return "group %d" % len([c for c in node if etree.QName(c).localname in ("sp", "pic", "grpSp", "cxnSp")])
    if tag == "sp":
        geom = node.find(".//a:prstGeom", NS)
        return "shape " + (geom.get("prst") if geom is not None else "custom")
    return tag


def main():
    lines = []
    with zipfile.ZipFile(sys.argv[1]) as z:
        for name in sorted(n for n in z.namelist() if n.startswith("xl/drawings/drawing") and n.endswith(".xml")):
            root = etree.fromstring(z.read(name))
            for anchor in root.findall("xdr:twoCellAnchor", NS):
                start, end = anchor.find("xdr:from", NS), anchor.find("xdr:to", NS)
                cells = [int(start.find("xdr:col", NS).text), int(start.find("xdr:row", NS).text),
                         int(end.find("xdr:col", NS).text), int(end.find("xdr:row", NS).text)]
                node = [c for c in anchor if etree.QName(c).localname in ("sp", "pic", "grpSp", "cxnSp")][0]
                text = "".join(t.text or "" for t in node.findall(".//a:t", NS))
                lines.append("anchor %s %d %d %d %d %s" % (kind(node), *cells, text))
        for name in sorted(n for n in z.namelist() if n.startswith("xl/comments")):
            root = etree.fromstring(z.read(name))
            for comment in root.findall(".//s:comment", NS):
                lines.append("comment " + "".join(t.text or "" for t in comment.findall(".//s:t", NS)))
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        out.write("\n".join(sorted(lines)) + "\n")


if __name__ == "__main__":
    main()
