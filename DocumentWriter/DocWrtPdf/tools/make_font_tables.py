#!/usr/bin/python3
"""Prints the width and re-encoding tables of PdfWrtFontTables.inc.

Widths: the published Times-Roman metrics (groff's copy of the AFM data) for
the WinAnsiEncoding codes. Re-encoding maps: for each code of MacRoman,
MacExpert and Standard encoding, the WinAnsiEncoding code of the same glyph
(0 when WinAnsiEncoding has no such glyph)."""
import sys
from fontTools import agl
from fontTools.encodings.StandardEncoding import StandardEncoding
from fontTools.encodings.MacRoman import MacRoman

AFM = "/usr/share/groff/1.22.4/font/devps/TR"


def times_widths():
    names = {}
    in_charset = False
    for line in open(AFM, encoding="latin-1"):
        line = line.rstrip("\n")
        if line == "charset":
            in_charset = True
            continue
        if not in_charset or not line:
            continue
        parts = line.split("\t")
        if len(parts) < 5 or parts[1] == '"':
            continue
        names.setdefault(parts[4], int(parts[1].split(",")[0]))
    return names


def winansi_names():
    out = [None] * 256
    by_unicode = {}
    for glyph, uv in agl.AGL2UV.items():
        by_unicode.setdefault(uv, glyph)
    for code in range(32, 256):
        try:
            ch = bytes([code]).decode("cp1252")
        except UnicodeDecodeError:
            continue
        name = agl.UV2AGL.get(ord(ch)) or by_unicode.get(ord(ch))
        if ord(ch) == 0xA0:
            name = "space"
        if ord(ch) == 0xAD:
            name = "hyphen"
        out[code] = name
    return out


def main():
    widths = times_widths()
    names = winansi_names()
    table = []
    for code in range(256):
        if code == 0:
            table.append(250)
        elif code < 32:
            table.append(0)
        elif names[code] is None:
            table.append(350)
        else:
            table.append(widths.get(names[code], 0))
    code_of = {}
    for code in range(255, 31, -1):
        if names[code]:
            code_of[names[code]] = code
    code_of["space"] = 32
    code_of["hyphen"] = 45

    def emit(name, values):
        print("const int16_t %s[256] = {" % name)
        for i in range(0, 256, 16):
            print("    " + ", ".join(str(v) for v in values[i:i + 16]) + ",")
        print("};")

    emit("kPdfDefaultWidths", table)
    mac = [code_of.get(MacRoman[c], 0) if c >= 32 else 0 for c in range(256)]
    std = [code_of.get(StandardEncoding[c], 0) if c >= 32 else 0 for c in range(256)]
    # MacExpertEncoding holds small capitals and figures WinAnsiEncoding does
    # not have; only its space and the punctuation it shares are mapped.
    shared = {32: 32, 44: 44, 45: 45, 46: 46, 47: 47, 58: 58, 59: 59}
    expert = [shared.get(c, 0) for c in range(256)]
    emit("kMacRomanToWinAnsi", mac)
    emit("kMacExpertToWinAnsi", expert)
    emit("kStandardToWinAnsi", std)


if __name__ == "__main__":
    sys.exit(main())
