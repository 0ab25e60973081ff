#!/usr/bin/python3
"""A workbook with drawing objects, from flat ODS this script writes and
LibreOffice headless converts to BIFF8: a comment, a rectangle, an ellipse,
a text box with text, a picture and a group of two shapes, all anchored to
cells.

usage: make_drawings_fixture.py OUTDIR
"""
import base64
import os
import sys

import fods_to_xls

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.abspath(sys.argv[1])

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
      'xmlns:xlink="http://www.w3.org/1999/xlink" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:dc="http://purl.org/dc/elements/1.1/"')


def cell(content=""):
    return "<table:table-cell>%s</table:table-cell>" % content


def anchored(shape, end, x, y, w, h, inner=""):
    return ('<draw:%s draw:name="%s" table:end-cell-address="Drawn.%s" table:end-x="0.5cm" table:end-y="0.2cm" '
            'svg:x="%scm" svg:y="%scm" svg:width="%scm" svg:height="%scm">%s</draw:%s>'
            % (shape, shape, end, x, y, w, h, inner, shape))


def main():
    picture = base64.b64encode(open(os.path.join(HERE, "fixtures", "picture.png"), "rb").read()).decode()
    rows = []
    for r in range(12):
        cells = []
        for c in range(8):
            content = ""
            if r == 1 and c == 1:
                content = ('<office:annotation office:display="true"><dc:creator>tester</dc:creator>'
                           '<text:p>Note text</text:p></office:annotation><text:p>noted</text:p>')
            elif r == 2 and c == 2:
                content = anchored("rect", "E6", 0.1, 0.1, 5, 2)
            elif r == 7 and c == 1:
                content = anchored("ellipse", "C10", 0.2, 0.1, 3, 1.5)
            elif r == 1 and c == 5:
                content = ('<draw:frame draw:name="Box" table:end-cell-address="Drawn.H4" table:end-x="0.2cm" '
                           'table:end-y="0.2cm" svg:x="0.1cm" svg:y="0.1cm" svg:width="4cm" svg:height="1.5cm">'
                           '<draw:text-box><text:p>Box text</text:p></draw:text-box></draw:frame>')
            elif r == 8 and c == 5:
                content = ('<draw:frame draw:name="Picture" table:end-cell-address="Drawn.G10" table:end-x="0.5cm" '
                           'table:end-y="0.3cm" svg:x="0.1cm" svg:y="0.1cm" svg:width="2cm" svg:height="1.2cm">'
                           '<draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame>'
                           % picture)
            elif r == 10 and c == 0:
                content = ('<draw:g table:end-cell-address="Drawn.C12" table:end-x="0.1cm" table:end-y="0.1cm">'
                           '<draw:rect svg:x="0.1cm" svg:y="17cm" svg:width="1cm" svg:height="0.5cm"/>'
                           '<draw:rect svg:x="1.5cm" svg:y="17.3cm" svg:width="1cm" svg:height="0.5cm"/></draw:g>')
            cells.append(cell(content))
        rows.append("<table:table-row>%s</table:table-row>" % "".join(cells))
    body = ('<table:table table:name="Drawn"><table:table-column table:number-columns-repeated="8"/>%s</table:table>'
            % "".join(rows))
    fods_to_xls.convert(NS, body, "drawings", OUT)


if __name__ == "__main__":
    main()
