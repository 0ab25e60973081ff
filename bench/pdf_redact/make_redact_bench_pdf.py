#!/usr/bin/env python3
"""PATH PAGES: a document of text pages (several sizes) with a picture,
one Redact Rect each over a band of lines and a part of the picture."""
import sys
import zlib

import pikepdf

out, pages = sys.argv[1], int(sys.argv[2])
pdf = pikepdf.new()
font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                            BaseFont=pikepdf.Name.Helvetica))
img = pdf.make_indirect(pikepdf.Stream(pdf, zlib.compress(bytes(range(256)) * 64), Type=pikepdf.Name.XObject,
                                       Subtype=pikepdf.Name.Image, Width=128, Height=128,
                                       ColorSpace=pikepdf.Name.DeviceGray, BitsPerComponent=8,
                                       Filter=pikepdf.Name.FlateDecode))
for p in range(pages):
    page = pdf.add_blank_page(page_size=(612, 792))
    lines = []
    for i in range(45):
        size = (9, 11, 14)[i % 3]
        lines.append("BT /F1 %d Tf 40 %d Td (Line %d of page %d with some words to redact or keep) Tj ET"
                     % (size, 760 - i * 16, i, p))
    lines.append("q 200 0 0 200 380 40 cm /Im Do Q")
    page.obj.Contents = pdf.make_stream("\n".join(lines).encode())
    page.obj.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font), XObject=pikepdf.Dictionary(Im=img))
    page.obj.Annots = pikepdf.Array([pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Redact, Rect=[30, 100, 500, 400]))])
pdf.save(out)
