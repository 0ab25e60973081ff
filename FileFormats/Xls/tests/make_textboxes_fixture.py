#!/usr/bin/python3
"""A workbook with text boxes, from flat ODS this script writes and
LibreOffice headless converts to BIFF8: a wrapped paragraph, a centred
single line, and two texts that the script then turns a quarter either way
by rewriting the rotation of their TXO records in place (python3-olefile,
same stream size), since LibreOffice writes no turned text boxes.

usage: make_textboxes_fixture.py OUTDIR
"""
import os
import struct
import sys

import olefile

import fods_to_xls

OUT = os.path.abspath(sys.argv[1])

NS = fods_to_xls.namespaces("office", "table", "text", "draw", "svg", "style", "fo")

# Text, width and height in cm, centred; then TXO rotations in this order.
BOXES = [("Wrapped", "The quick brown fox jumps over the lazy dog and keeps running far away", 4, 2.5, False),
         ("Centred", "Centred line", 5, 1, True),
         ("Upward", "Turned upward", 1.2, 5, False),
         ("Downward", "Turned downward", 1.2, 5, False)]
ROTATIONS = {"Turned upward": 2, "Turned downward": 3}


def frame(name, text, width, height, centred, end):
    paragraph = '<text:p text:style-name="%s">%s</text:p>' % ("centred" if centred else "plain", text)
    return ('<draw:frame draw:name="%s" table:end-cell-address="Boxes.%s" table:end-x="0.1cm" table:end-y="0.1cm" '
            'svg:x="0.1cm" svg:y="0.1cm" svg:width="%scm" svg:height="%scm"><draw:text-box>%s</draw:text-box>'
            '</draw:frame>' % (name, end, width, height, paragraph))


def rotate_text_objects(path):
    ole = olefile.OleFileIO(path, write_mode=True)
    stream = "Workbook"
    data = bytearray(ole.openstream(stream).read())
    at, seen = 0, 0
    while at + 4 <= len(data):
        kind, length = struct.unpack_from("<HH", data, at)
        following = at + 4 + length
        if kind == 0x01B6 and following + 5 <= len(data):  # TXO: options, then the rotation
            # The text is in the CONTINUE record after it: a flag byte, then the characters.
            size = struct.unpack_from("<H", data, following + 2)[0]
            chars = bytes(data[following + 5:following + 4 + size])
            text = chars.decode("utf-16-le" if data[following + 4] & 1 else "latin-1", "replace")
            if text in ROTATIONS:
                struct.pack_into("<H", data, at + 6, ROTATIONS[text])
                seen += 1
        at = following
    ole.write_stream(stream, bytes(data))
    ole.close()
    if seen != len(ROTATIONS):
        raise SystemExit("expected %d turned text objects, found %d" % (len(ROTATIONS), seen))


def main():
    styles = ('<office:automatic-styles>'
              '<style:style style:name="centred" style:family="paragraph">'
              '<style:paragraph-properties fo:text-align="center"/></style:style>'
              '<style:style style:name="plain" style:family="paragraph"/></office:automatic-styles>')
    rows = []
    # Every box on the first page.
    ends = ["F8", "E24", "B20", "E20"]
    places = [(1, 0), (22, 0), (10, 0), (10, 3)]
    for r in range(25):
        cells = []
        for c in range(10):
            content = ""
            for (name, text, w, h, centred), end, place in zip(BOXES, ends, places):
                if place == (r, c):
                    content = frame(name, text, w, h, centred, end)
            cells.append("<table:table-cell>%s</table:table-cell>" % content)
        rows.append("<table:table-row>%s</table:table-row>" % "".join(cells))
    body = ('<table:table table:name="Boxes"><table:table-column table:number-columns-repeated="10"/>%s</table:table>'
            % "".join(rows))
    fods_to_xls.convert(NS, body, "textboxes", OUT, styles)
    rotate_text_objects(os.path.join(OUT, "textboxes.xls"))


if __name__ == "__main__":
    main()
