#!/usr/bin/python3
"""A workbook of pictures with effects, from flat ODS this script writes and
LibreOffice headless converts to BIFF8: one picture (a colour gradient this
script draws with python3-pil) as it is, mirrored, flipped, in grey, in black
and white, and brighter with more contrast, each in its own cell range.
LibreOffice writes no flips (it stores a mirrored copy of the picture and
drops the vertical flip): the script sets the shape flags in place and
points the mirrored shape at the first picture (python3-olefile, same stream
size).

usage: make_pictures_fixture.py OUTDIR
"""
import base64
import io
import os
import struct
import sys

import olefile
from PIL import Image

import fods_to_xls

OUT = os.path.abspath(sys.argv[1])

NS = fods_to_xls.namespaces("office", "table", "text", "draw", "svg", "style", "fo", "xlink")

EFFECTS = [("plain", ""), ("mirrored", 'style:mirror="horizontal"'), ("flipped", 'style:mirror="vertical"'),
           ("grey", 'draw:color-mode="greyscale"'), ("mono", 'draw:color-mode="mono"'),
           ("lighter", 'draw:luminance="20%" draw:contrast="30%"')]


def picture():
    image = Image.new("RGB", (60, 40))
    for y in range(40):
        for x in range(60):
            image.putpixel((x, y), (x * 4, y * 6, 255 - x * 4 if x < 30 else 40))
    out = io.BytesIO()
    image.save(out, format="PNG")
    return base64.b64encode(out.getvalue()).decode()


# FSP flags of the shapes after the patriarch, by EFFECTS order.
FLIPS = {1: 0x40, 2: 0x80}


def set_flips(path):
    ole = olefile.OleFileIO(path, write_mode=True)
    data = bytearray(ole.openstream("Workbook").read())
    at, shape = 0, -1
    while at + 4 <= len(data):
        kind, length = struct.unpack_from("<HH", data, at)
        if kind == 0x00EC:  # MSODRAWING: OfficeArt records
            p, end = at + 4, at + 4 + length
            while p + 8 <= end:
                ver, art, size = struct.unpack_from("<HHI", data, p)
                if art == 0xF00A:  # FSP: shape id, flags
                    shape += 1
                    if shape - 1 in FLIPS:
                        flags = struct.unpack_from("<I", data, p + 12)[0]
                        struct.pack_into("<I", data, p + 12, flags | FLIPS[shape - 1])
                if art == 0xF00B and shape - 1 == 1:  # the mirrored shape's picture
                    for i in range(ver >> 4):
                        pid, value = struct.unpack_from("<HI", data, p + 8 + 6 * i)
                        if pid & 0x3FFF == 0x0104:
                            struct.pack_into("<I", data, p + 8 + 6 * i + 2, 1)
                p += 8 if ver & 0xF == 0xF else 8 + size
        at += 4 + length
    ole.write_stream("Workbook", bytes(data))
    ole.close()


def main():
    data = picture()
    styles = "<office:automatic-styles>%s</office:automatic-styles>" % "".join(
        '<style:style style:name="%s" style:family="graphic"><style:graphic-properties %s/></style:style>'
        % (name, props) for name, props in EFFECTS)
    rows = []
    for i, (name, _) in enumerate(EFFECTS):
        frame = ('<draw:frame draw:style-name="%s" draw:name="%s" table:end-cell-address="Pictures.C%d" '
                 'table:end-x="0cm" table:end-y="0cm" svg:x="0cm" svg:y="0cm" svg:width="3cm" svg:height="2cm">'
                 '<draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame>'
                 % (name, name, 5 * i + 5, data))
        rows.append('<table:table-row><table:table-cell>%s</table:table-cell></table:table-row>' % frame)
        rows.append('<table:table-row table:number-rows-repeated="4"><table:table-cell/></table:table-row>')
    body = ('<table:table table:name="Pictures"><table:table-column table:number-columns-repeated="4"/>%s'
            '</table:table>' % "".join(rows))
    fods_to_xls.convert(NS, body, "pictures", OUT, styles)
    set_flips(os.path.join(OUT, "pictures.xls"))


if __name__ == "__main__":
    main()
