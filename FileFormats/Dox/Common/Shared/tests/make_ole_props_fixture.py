#!/usr/bin/python3
"""Writes the DOC document-properties fixture: a flat ODT with a title,
subject, author, keywords and dates that LibreOffice saves as Word 97
(props.doc), and props.doc.tsv, what python3-olefile's get_metadata() reads
back from it (item name, tab, value; dates as seconds since 1970 in UTC).
The same layout as the XLS plug-in's props.tsv.

usage: make_ole_props_fixture.py OUTDIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "scripts", "fixtures"))
import ole_props_tsv  # noqa: E402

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
    ole_props_tsv.write(os.path.join(out_dir, "props.doc"), os.path.join(out_dir, "props.doc.tsv"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "fixtures"))
