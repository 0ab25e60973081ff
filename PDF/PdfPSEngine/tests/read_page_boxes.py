#!/usr/bin/python3
"""Prints what pikepdf reads of a PDF, one fact a line, for the engine tests:
"pages N", "page ROT MB4 CB4 AB4 BB4 TB4" (MediaBox and CropBox inherited,
missing boxes 0 0 0 0), "info KEY TEXT" and "time KEY SECONDS" (dates read by
Python, zone included). Usage: read_page_boxes.py FILE [PASSWORD]"""
import datetime
import re
import sys

import pikepdf


def inherited(page, key):
    node = page
    for _ in range(64):
        if key in node:
            return node[key]
        if "/Parent" not in node:
            return None
        node = node.Parent
    return None


def box(value):
    if value is None:
        return "0 0 0 0"
    return " ".join("%g" % float(v) for v in value)


def seconds(text):
    m = re.match(r"D:(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?([Zz+-])?(\d{2})?'?(\d{2})?", text)
    year, month, day, hour, minute, sec = (int(g) if g else d for g, d in zip(m.groups()[:6], (0, 1, 1, 0, 0, 0)))
    offset = 0
    if m.group(7) in ("+", "-"):
        offset = int(m.group(8) or 0) * 60 + int(m.group(9) or 0)
        if m.group(7) == "-":
            offset = -offset
    zone = datetime.timezone(datetime.timedelta(minutes=offset))
    return int(datetime.datetime(year, month, day, hour, minute, sec, tzinfo=zone).timestamp())


def main():
    pdf = pikepdf.open(sys.argv[1], password=sys.argv[2] if len(sys.argv) > 2 else "")
    print("pages %d" % len(pdf.pages))
    for page in pdf.pages:
        obj = page.obj
        rotate = inherited(obj, "/Rotate")
        r = int(rotate) if rotate is not None else 0
        r = r % 360 if r % 90 == 0 else 0
        print("page %d %s %s %s %s %s" % (r, box(inherited(obj, "/MediaBox")), box(inherited(obj, "/CropBox")),
                                          box(obj.get("/ArtBox")), box(obj.get("/BleedBox")),
                                          box(obj.get("/TrimBox"))))
    info = pdf.docinfo
    for key in ("Title", "Author", "Subject", "Keywords", "Creator", "Producer", "CreationDate", "ModDate"):
        if "/" + key in info:
            text = str(info["/" + key])
            print("info %s %s" % (key, text))
            if key.endswith("Date"):
                print("time %s %d" % (key, seconds(text)))


main()
