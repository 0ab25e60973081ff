#!/usr/bin/python3
"""A flat ODS sheet of 1040 rows (or ROWS) (fills, borders, numbers, texts, wrapped
texts) saved as XLS by LibreOffice: OUTDIR/pages.xls. Numbers and texts have
the same width on every row, so that every page holds as many glyphs and a
later page's cost against the first one's shows the walk, not more digits.

usage: make_pages.py OUTDIR XLS_TESTS_DIR [ROWS]
"""
import sys
sys.path.insert(0, sys.argv[2])
import fods_to_xls
NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"')
styles = '<office:automatic-styles>'
for i, c in enumerate(("#DDEBF7", "#FCE4D6", "#E2EFDA")):
    styles += ('<style:style style:name="f%d" style:family="table-cell"><style:table-cell-properties '
               'fo:background-color="%s" fo:border="0.74pt solid #000000"/></style:style>' % (i, c))
styles += ('<style:style style:name="w" style:family="table-cell"><style:table-cell-properties '
           'fo:wrap-option="wrap"/></style:style></office:automatic-styles>')
rows = []
for r in range(int(sys.argv[3]) if len(sys.argv) > 3 else 1040):
    cells = []
    for c in range(10):
        if c % 3 == 0:
            v = 10000 + r * 11 + c
            cells.append('<table:table-cell table:style-name="f%d" office:value-type="float" office:value="%d">'
                         '<text:p>%d</text:p></table:table-cell>' % (r % 3, v, v))
        elif c == 9:
            cells.append('<table:table-cell table:style-name="w" office:value-type="string"><text:p>row %04d</text:p>'
                         '</table:table-cell>' % r)
        else:
            cells.append('<table:table-cell office:value-type="string"><text:p>text %04d %d</text:p></table:table-cell>'
                         % (r, c))
    rows.append('<table:table-row>%s</table:table-row>' % ''.join(cells))
body = '<table:table table:name="Pages">%s</table:table>' % ''.join(rows)
fods_to_xls.convert(NS, body, "pages", sys.argv[1], styles)
