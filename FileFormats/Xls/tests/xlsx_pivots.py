#!/usr/bin/python3
"""The pivot tables of an XLSX file, one line each, sorted: "pivot SHEET
FIRSTROW LASTROW FIRSTCOL LASTCOL HEADERROW DATAROW DATACOL" (0-based rows
and columns from the location element).

usage: xlsx_pivots.py BOOK.xlsx OUT.txt
"""
import re
import sys
import zipfile

from lxml import etree

M = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
P = "http://schemas.openxmlformats.org/package/2006/relationships"


def cell(ref):
    m = re.match(r"([A-Z]+)(\d+)", ref)
    col = 0
    for ch in m.group(1):
        col = col * 26 + ord(ch) - 64
    return int(m.group(2)) - 1, col - 1


lines = []
with zipfile.ZipFile(sys.argv[1]) as book:
    workbook = etree.fromstring(book.read("xl/workbook.xml"))
    rels = etree.fromstring(book.read("xl/_rels/workbook.xml.rels"))
    targets = {r.get("Id"): r.get("Target") for r in rels}
    for sheet in workbook.iter("{%s}sheet" % M):
        part = "xl/" + targets[sheet.get("{%s}id" % R)]
        rels_name = part.replace("worksheets/", "worksheets/_rels/") + ".rels"
        if rels_name not in book.namelist():
            continue
        for rel in etree.fromstring(book.read(rels_name)):
            if not rel.get("Type").endswith("/pivotTable"):
                continue
            pivot = etree.fromstring(book.read("xl/pivotTables/" + rel.get("Target").split("/")[-1]))
            loc = pivot.find("{%s}location" % M)
            first, last = loc.get("ref").split(":")
            (r0, c0), (r1, c1) = cell(first), cell(last)
            lines.append("pivot %s %d %d %d %d %s %s %s" % (sheet.get("name"), r0, r1, c0, c1, loc.get("firstHeaderRow"),
                                                          loc.get("firstDataRow"), loc.get("firstDataCol")))
with open(sys.argv[2], "w") as out:
    out.write("".join(l + "\n" for l in sorted(lines)))
