#!/usr/bin/python3
"""Writes the document-properties fixture: a flat ODS with a title, subject,
author, keywords and dates that LibreOffice saves as BIFF8 (props.xls), and
props.tsv, what python3-olefile's get_metadata() reads back from it (item
name, tab, value; dates as seconds since 1970 in UTC).

usage: make_props_fixture.py OUTDIR
"""
import calendar
import os
import sys

import olefile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import fods_to_xls  # noqa: E402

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


def text(value, codepage):
    """8-bit texts in the set's code page (property 1; 1252 when absent)."""
    if isinstance(value, bytes):
        page = (codepage or 1252) & 0xFFFF
        return value.decode("utf-8" if page == 65001 else "cp%d" % page)
    return str(value)


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    fods_to_xls.convert(NS, BODY, "props", out_dir, META)
    meta = olefile.OleFileIO(os.path.join(out_dir, "props.xls")).get_metadata()
    items = {"title": meta.title, "subject": meta.subject, "author": meta.author, "keywords": meta.keywords,
             "last_saved_by": meta.last_saved_by, "revision_number": meta.revision_number}
    with open(os.path.join(out_dir, "props.tsv"), "w", encoding="utf-8") as f:
        for name, value in items.items():
            if value:
                f.write("%s\t%s\n" % (name, text(value, meta.codepage)))
        for name, value in (("create_date", meta.create_time), ("modified_date", meta.last_saved_time)):
            if value:
                f.write("%s\t@%d\n" % (name, calendar.timegm(value.utctimetuple())))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "fixtures"))
