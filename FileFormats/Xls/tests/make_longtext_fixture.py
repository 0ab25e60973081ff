#!/usr/bin/python3
"""A workbook whose formula string results are longer than one record, from
flat ODS this script writes and LibreOffice headless converts to BIFF8:
LibreOffice writes such a STRING record with CONTINUE records after it, an
8-bit result in two parts and a 16-bit one in three; a long plain text
beside them goes to the shared string table.

usage: make_longtext_fixture.py OUTDIR
"""
import os
import sys

import fods_to_xls

OUT = os.path.abspath(sys.argv[1])

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"')


def formula(text, repeat):
    return ('<table:table-cell table:formula="of:=REPT(&quot;%s&quot;;%d)" office:value-type="string">'
            '<text:p>%s</text:p></table:table-cell>' % (text, repeat, text * repeat))


def main():
    row = (formula("ab", 5000) + formula("x\u20ac", 4500) + formula("short", 2)
           + '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % ("c" * 9000))
    body = ('<table:table table:name="Long"><table:table-row>%s</table:table-row>'
            '<table:table-row>%s</table:table-row></table:table>' % (row, formula("\u00e9z", 6000)))
    fods_to_xls.convert(NS, body, "longtext", OUT)


if __name__ == "__main__":
    main()
