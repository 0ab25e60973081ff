#!/usr/bin/env python3
"""Writes OUT: 1,000 single-line rich text fields (100 a page, pikepdf), each
with a rich value of two styled spans and the same words as its plain value;
with --plain, the same fields holding only the plain value.

usage: make_rich_fields.py [--plain] OUT"""
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String


def main():
    plain = sys.argv[1] == "--plain"
    out = sys.argv[-1]
    pdf = pikepdf.new()
    helv = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                        Encoding=Name.WinAnsiEncoding))
    fields = Array()
    for p in range(10):
        page = pdf.add_blank_page(page_size=(612, 792))
        annots = Array()
        for k in range(100):
            n = p * 100 + k
            x = 20 + (k % 4) * 145
            y = 760 - (k // 4) * 30
            words = "Field %d value %d" % (n, n * 7 % 1000)
            rich = ('<body xmlns="http://www.w3.org/1999/xhtml"><p>Field <span style="color:#1040c0;'
                    'font-weight:bold">%d</span> value %d</p></body>' % (n, n * 7 % 1000))
            w = pdf.make_indirect(Dictionary(
                Type=Name.Annot, Subtype=Name.Widget, FT=Name.Tx, T=String("f%d" % n),
                Rect=Array([x, y, x + 140, y + 22]), F=4, DA=String("/Helv 11 Tf 0 g"),
                V=String(words), P=page.obj,
                MK=Dictionary(BC=Array([0]), BG=Array([1]))))
            if not plain:
                w.Ff = 1 << 25
                w.RV = String(rich)
            annots.append(w)
            fields.append(w)
        page.obj.Annots = annots
    pdf.Root.AcroForm = Dictionary(Fields=fields, DR=Dictionary(Font=Dictionary(Helv=helv)),
                                   DA=String("/Helv 0 Tf 0 g"))
    pdf.save(out)


if __name__ == "__main__":
    main()
