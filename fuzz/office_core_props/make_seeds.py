#!/usr/bin/env python3
"""Writes the seeds of the document-properties fuzzer: small OOXML packages
made with zipfile (mode byte 1) and date texts (mode byte 0)."""
import io
import os
import zipfile

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")

CORE = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties"
 xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/"
 xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<dc:title>{title}</dc:title><dc:subject>Fuzz seed</dc:subject><dc:creator>Ada Lovelace</dc:creator>
<cp:keywords>one, two</cp:keywords><cp:lastModifiedBy>Charles Babbage</cp:lastModifiedBy>
<cp:revision>3</cp:revision>
<dcterms:created xsi:type="dcterms:W3CDTF">{created}</dcterms:created>
<dcterms:modified xsi:type="dcterms:W3CDTF">{modified}</dcterms:modified>
</cp:coreProperties>"""

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>
</Types>"""


def package(core, compression=zipfile.ZIP_DEFLATED, name="docProps/core.xml"):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", compression) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("word/document.xml", "<w:document/>")
        if core is not None:
            z.writestr(name, core)
    return b"\x01" + out.getvalue()


def main():
    os.makedirs(HERE, exist_ok=True)
    seeds = {
        "plain.bin": package(CORE.format(title="Plain", created="2024-03-01T10:20:30Z",
                                         modified="2024-03-02T00:00:00Z")),
        "stored.bin": package(CORE.format(title="Stored", created="1999-12-31T23:59:59Z",
                                          modified="2000-01-01T00:00:00Z"), zipfile.ZIP_STORED),
        "odd-dates.bin": package(CORE.format(title="x" * 300, created="2024-02-30T25:61:99+14:00",
                                             modified="0000-00-00T00:00:00")),
        "no-core.bin": package(None),
        "broken-core.bin": package(CORE.format(title="Broken", created="2024", modified="")[:300]),
        "nested-name.bin": package(CORE.format(title="Other", created="2024-01-01", modified="x"),
                                   name="custom/nested/core.xml"),
        "date-utc.bin": b"\x002024-03-01T10:20:30Z",
        "date-offset.bin": b"\x001970-01-01T00:00:00-12:30",
        "date-short.bin": b"\x002024-1",
    }
    for name, data in seeds.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
