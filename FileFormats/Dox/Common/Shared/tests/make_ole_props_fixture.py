#!/usr/bin/python3
"""Writes the DOC document-properties fixture: a flat ODT with a title,
subject, author, keywords and dates that LibreOffice saves as Word 97
(props.doc), and props.doc.tsv, what python3-olefile's get_metadata() reads
back from it (item name, tab, value; dates as seconds since 1970 in UTC).
The same layout as the XLS plug-in's props.tsv.

usage: make_ole_props_fixture.py OUTDIR
"""
import calendar
import os
import shutil
import subprocess
import sys
import tempfile

import olefile

HERE = os.path.dirname(os.path.abspath(__file__))

FODT = ('<?xml version="1.0" encoding="UTF-8"?>'
        '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
        'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
        'xmlns:dc="http://purl.org/dc/elements/1.1/" '
        'xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" office:version="1.2" '
        'office:mimetype="application/vnd.oasis.opendocument.text">'
        '<office:meta><dc:title>Minutes of the café meeting</dc:title><dc:subject>Annual review</dc:subject>'
        '<meta:initial-creator>Grace Hopper</meta:initial-creator><dc:creator>Grace Hopper</dc:creator>'
        '<meta:keyword>minutes</meta:keyword><meta:keyword>review</meta:keyword>'
        '<meta:creation-date>2020-11-12T08:09:10</meta:creation-date><dc:date>2023-01-02T13:14:15</dc:date>'
        '</office:meta><office:body><office:text><text:p>properties</text:p></office:text></office:body>'
        '</office:document>')


def text(value, codepage):
    """8-bit texts in the set's code page (property 1; 1252 when absent)."""
    if isinstance(value, bytes):
        page = (codepage or 1252) & 0xFFFF
        return value.decode("utf-8" if page == 65001 else "cp%d" % page)
    return str(value)


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    work = tempfile.mkdtemp()
    try:
        source = os.path.join(work, "props.fodt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(FODT)
        subprocess.run(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + work + "/p",
                        "--convert-to", "doc", "--outdir", work, source], check=True, capture_output=True)
        shutil.copy(os.path.join(work, "props.doc"), os.path.join(out_dir, "props.doc"))
    finally:
        shutil.rmtree(work)
    meta = olefile.OleFileIO(os.path.join(out_dir, "props.doc")).get_metadata()
    items = {"title": meta.title, "subject": meta.subject, "author": meta.author, "keywords": meta.keywords,
             "last_saved_by": meta.last_saved_by, "revision_number": meta.revision_number}
    with open(os.path.join(out_dir, "props.doc.tsv"), "w", encoding="utf-8") as f:
        for name, value in items.items():
            if value:
                f.write("%s\t%s\n" % (name, text(value, meta.codepage)))
        for name, value in (("create_date", meta.create_time), ("modified_date", meta.last_saved_time)):
            if value:
                f.write("%s\t@%d\n" % (name, calendar.timegm(value.utctimetuple())))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "fixtures"))
