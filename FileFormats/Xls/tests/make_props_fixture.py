#!/usr/bin/python3
"""Writes the document-properties fixture: a flat ODS with a title, subject,
author, keywords and dates that LibreOffice saves as BIFF8 (props.xls), and
props.tsv, what python3-olefile's get_metadata() reads back from it (item
name, tab, value; dates as seconds since 1970 in UTC).

usage: make_props_fixture.py OUTDIR
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts", "fixtures"))
import fods_to_xls  # noqa: E402
import ole_props_tsv  # noqa: E402

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:dc="http://purl.org/dc/elements/1.1/" '
      'xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0"')
META = ('<office:meta><dc:title>Quarterly café figures</dc:title><dc:subject>Regional sales</dc:subject>'
        '<meta:initial-creator>Ada Lovelace</meta:initial-creator><dc:creator>Ada Lovelace</dc:creator>'
        '<meta:keyword>sales</meta:keyword><meta:keyword>north</meta:keyword>'
        '<meta:creation-date>2021-03-05T10:20:30</meta:creation-date><dc:date>2022-07-08T09:10:11</dc:date>'
        '</office:meta>')
BODY = ('<table:table table:name="Props"><table:table-row><table:table-cell office:value-type="string">'
        '<text:p>properties</text:p></table:table-cell></table:table-row></table:table>')


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    fods_to_xls.convert(NS, BODY, "props", out_dir, META)
    ole_props_tsv.write(os.path.join(out_dir, "props.xls"), os.path.join(out_dir, "props.tsv"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "fixtures"))
