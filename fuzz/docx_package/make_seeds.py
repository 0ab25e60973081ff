#!/usr/bin/python3
"""Seeds of the DOCX package fuzz targets, and the hostile packages of the
reader tests: python-docx documents, and zips written with python's zipfile
with crafted entries.

Usage: make_seeds.py OUTDIR [--large]   (--large adds the 100,000-entry
package and the zip bomb, kept out of the committed seeds)
"""
import io
import os
import struct
import sys
import zipfile

import docx

REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
DOC = ('<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/'
       'wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>x</w:t></w:r></w:p></w:body></w:document>')


def rels(targets):
    items = "".join('<Relationship Id="rId%d" Type="t" Target="%s"%s/>' % (
        i + 1, t, ' TargetMode="External"' if ext else "") for i, (t, ext) in enumerate(targets))
    return '<?xml version="1.0"?><Relationships xmlns="%s">%s</Relationships>' % (REL_NS, items)


def package(entries):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)
    return buffer.getvalue()


def base_entries():
    return [("[Content_Types].xml", "<Types/>"), ("word/document.xml", DOC)]


def write(out, name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def encrypted_entry():
    data = bytearray(package(base_entries()))
    # Set bit 0 of the general-purpose flags in the central directory.
    at = data.find(b"PK\x01\x02")
    while at >= 0:
        flags = struct.unpack_from("<H", data, at + 8)[0]
        struct.pack_into("<H", data, at + 8, flags | 1)
        at = data.find(b"PK\x01\x02", at + 4)
    return bytes(data)


def claims_huge():
    data = bytearray(package(base_entries()))
    at = data.find(b"PK\x01\x02")
    at = data.find(b"PK\x01\x02", at + 4)  # word/document.xml
    struct.pack_into("<I", data, at + 24, 0xF0000000)
    return bytes(data)


def bad_crc():
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as z:
        for name, data in base_entries():
            z.writestr(name, data)
    data = bytearray(buffer.getvalue())
    at = data.find(b"<w:t>x")
    data[at + 5] = ord("y")
    return bytes(data)


def main():
    out = sys.argv[1]
    large = "--large" in sys.argv
    os.makedirs(out, exist_ok=True)
    document = docx.Document()
    document.add_paragraph("Seed paragraph")
    buffer = io.BytesIO()
    document.save(buffer)
    write(out, "pydocx.docx", buffer.getvalue())
    write(out, "not_zip.docx", b"This is not a zip at all\n" * 4)
    write(out, "truncated_directory.docx", package(base_entries())[:-30])
    write(out, "encrypted_entry.docx", encrypted_entry())
    write(out, "claims_huge.docx", claims_huge())
    write(out, "bad_crc.docx", bad_crc())
    write(out, "long_names.docx", package(base_entries() + [("word/" + "n" * 300 + ".xml", "<a/>")]))
    dup = io.BytesIO()
    with zipfile.ZipFile(dup, "w") as z:
        import warnings
        warnings.simplefilter("ignore")
        for name, data in base_entries():
            z.writestr(name, data)
        z.writestr("word/document.xml", "<second/>")
    write(out, "duplicate_names.docx", dup.getvalue())
    targets = [("../../outside.xml", False), ("/word/media/p.png", False), ("media/../media/p.png", False),
               ("http://example.com/" + "x" * 1000, True), ("a/" * 500 + "deep.xml", False),
               ("media/tiny.png", False), ("../word/document.xml", False)]
    write(out, "relationships.docx", package(base_entries() + [
        ("word/_rels/document.xml.rels", rels(targets)),
        ("word/media/p.png", b"\x89PNG\r\n\x1a\n" + b"\0" * 40),
        ("word/media/tiny.png", b"\x89PN")]))
    write(out, "no_document.docx", package([("[Content_Types].xml", "<Types/>"), ("word/styles.xml", "<x/>")]))
    write(out, "bad_root.docx", package([("word/document.xml", "<w:other xmlns:w='u'/>")]))
    write(out, "malformed_xml.docx", package([("word/document.xml", "<w:document><w:body>")]))
    if large:
        many = io.BytesIO()
        with zipfile.ZipFile(many, "w", zipfile.ZIP_STORED) as z:
            for name, data in base_entries():
                z.writestr(name, data)
            for i in range(100000):
                z.writestr("word/e%d" % i, b"")
        write(out, "many_entries.docx", many.getvalue())
        write(out, "zip_bomb.docx", package(base_entries() + [("word/styles.xml", b"\0" * (64 << 20))]))


if __name__ == "__main__":
    main()
