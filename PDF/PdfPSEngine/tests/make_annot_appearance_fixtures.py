#!/usr/bin/env python3
"""Writes a one-page PDF of annotations without appearances (pikepdf):
lines with endings, polylines and polygons (clouds in both point orders),
squares and circles (RD, clouds), markup in both quad orders, ink,
built-in and custom stamps, free text with and without a callout.

usage: make_annot_appearance_fixtures.py OUT.pdf [COUNT]
       COUNT annotations (the list repeated, shifted) for the benchmark"""
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name

ANNOTS = [
    dict(Subtype="/Line", L=[40, 740, 200, 700], C=[0, 0, 0], IC=[1, 0, 0], LE=["/ClosedArrow", "/Circle"],
         BS=dict(W=2)),
    dict(Subtype="/Line", L=[240, 720, 400, 720], C=[0, 0, 1], LE=["/Butt", "/OpenArrow"]),
    dict(Subtype="/Line", L=[440, 740, 560, 700], C=[0, 0.5, 0], LE=["/Square", "/Diamond"], BS=dict(W=1.5)),
    dict(Subtype="/PolyLine", Vertices=[40, 600, 80, 660, 120, 600, 160, 660], C=[0, 0, 0], LE=["/Slash", "/RClosedArrow"]),
    dict(Subtype="/Polygon", Vertices=[220, 600, 220, 660, 320, 660, 320, 600], C=[1, 0, 0],
         BE=dict(S="/C", I=1)),
    dict(Subtype="/Polygon", Vertices=[380, 600, 480, 600, 480, 660, 380, 660], C=[0, 0, 1], IC=[0.8, 0.8, 1],
         BE=dict(S="/C", I=2)),
    dict(Subtype="/Polygon", Vertices=[40, 480, 90, 560, 140, 480], C=[0, 0, 0], BE=dict(S="/C", I=0)),
    dict(Subtype="/Square", Rect=[200, 480, 300, 540], C=[0, 0, 0], IC=[1, 1, 0], BS=dict(W=2)),
    dict(Subtype="/Square", Rect=[340, 480, 440, 540], C=[1, 0, 0], BE=dict(S="/C", I=1)),
    dict(Subtype="/Circle", Rect=[40, 360, 140, 440], C=[0, 0, 1], RD=[10, 10, 10, 10]),
    dict(Subtype="/Circle", Rect=[200, 360, 300, 440], C=[0, 0.5, 0], BE=dict(S="/C", I=2)),
    dict(Subtype="/Circle", Rect=[340, 360, 440, 440], C=[0, 0, 0], BE=dict(S="/C", I=-1)),
    dict(Subtype="/Highlight", QuadPoints=[40, 320, 200, 320, 40, 300, 200, 300]),
    dict(Subtype="/Underline", QuadPoints=[240, 320, 240, 300, 400, 320, 400, 300]),
    dict(Subtype="/StrikeOut", QuadPoints=[40, 280, 200, 280, 40, 260, 200, 260, 40, 250, 120, 250, 40, 240, 120, 240]),
    dict(Subtype="/Ink", InkList=[[240, 250, 270, 290, 300, 250, 330, 290, 360, 250, 390, 290, 420, 250]], C=[0, 0, 1],
         BS=dict(W=3)),
    dict(Subtype="/Ink", InkList=[[460, 250, 500, 290], [470, 240, 520, 240, 540, 280]], C=[1, 0, 0]),
    dict(Subtype="/Stamp", Rect=[40, 120, 240, 180], Name="/NotApproved"),
    dict(Subtype="/Stamp", Rect=[280, 120, 480, 180], Name="/SignHere"),
    dict(Subtype="/Stamp", Rect=[40, 40, 120, 100], Name="/Accepted"),
    dict(Subtype="/FreeText", Rect=[300, 20, 560, 60], Contents="a < b & R&D", DA="/Helv 12 Tf 0 0 1 rg",
         BS=dict(W=1), C=[1, 1, 0.8]),
    dict(Subtype="/FreeText", Rect=[140, 20, 280, 100], Contents="Callout text", DA="/Helv 10 Tf 0 g",
         IT="/FreeTextCallout", CL=[150, 190, 170, 150, 180, 100], LE="/OpenArrow", RD=[0, 0, 0, 0]),
    dict(Subtype="/FreeText", Rect=[470, 360, 590, 440], Contents="Turned", DA="/Helv 12 Tf 0 g", Rotate=90,
         BS=dict(W=1), C=[0.8, 0.9, 1]),
    dict(Subtype="/Stamp", Rect=[490, 120, 590, 180], C=[0, 0, 1], IC=[1, 1, 0.8], BS=dict(W=2), Contents="Custom"),
]
# Stamps whose display text pdftotext must find.
STAMP_TEXTS = ["NOT APPROVED", "SIGN HERE", "a < b & R&D", "Callout text", "Custom"]


def obj(v):
    if isinstance(v, dict):
        return Dictionary({"/" + k: obj(x) for k, x in v.items()})
    if isinstance(v, list):
        return Array([obj(x) for x in v])
    if isinstance(v, str) and v.startswith("/"):
        return Name(v)
    return v


def main():
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(600, 800))
    page = pdf.pages[0]
    annots = Array()
    count = int(sys.argv[2]) if len(sys.argv) > 2 else len(ANNOTS)
    for i in range(count):
        d = dict(ANNOTS[i % len(ANNOTS)])
        shift = (i // len(ANNOTS)) % 7
        for key in ("L", "Vertices", "QuadPoints", "Rect"):
            if key in d:
                d[key] = [v + shift for v in d[key]]
        if "InkList" in d:
            d["InkList"] = [[v + shift for v in s] for s in d["InkList"]]
        if "Rect" not in d:
            d["Rect"] = [0, 0, 1, 1]
        d["Type"] = "/Annot"
        annots.append(pdf.make_indirect(obj(d)))
    page.obj.Annots = annots
    pdf.save(sys.argv[1])


if __name__ == "__main__":
    main()
