#!/usr/bin/python3
"""Writes huge.xls: a sheet of 60 columns of the widest width and 200 rows
of the tallest height with a word in its first and last cell, so that the
sheet as one page is over 100,000 pixels each way at 96 dpi; LibreOffice
saves it from flat ODS.

usage: make_huge_fixture.py OUTDIR
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import fods_to_xls  # noqa: E402
import make_paint_fixture as paint  # noqa: E402

STYLES = ('<office:automatic-styles><style:style style:name="wide" style:family="table-column">'
          '<style:table-column-properties style:column-width="45cm"/></style:style>'
          '<style:style style:name="tall" style:family="table-row">'
          '<style:table-row-properties style:row-height="14.4cm" style:use-optimal-row-height="false"/>'
          '</style:style></office:automatic-styles>')


def main(out_dir):
    rows = [paint.row([paint.cell("first")], "tall")]
    rows += [paint.row([paint.cell()], "tall") for _ in range(198)]
    rows.append(paint.row([paint.cell(), '<table:table-cell table:number-columns-repeated="58"/>', paint.cell("last")],
                          "tall"))
    body = ('<table:table table:name="Huge"><table:table-column table:style-name="wide" '
            'table:number-columns-repeated="60"/>%s</table:table>' % "".join(rows))
    fods_to_xls.convert(paint.NS, body, "huge", out_dir, STYLES)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "fixtures"))
