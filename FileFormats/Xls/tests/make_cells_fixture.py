#!/usr/bin/python3
"""Writes BIFF8 workbooks record by record for the sheet loader's tests:
every cell record (NUMBER, RK in its four forms, MULRK, MULBLANK, BLANK,
BOOLERR booleans and errors, LABELSST, LABEL, FORMULA with number, string
(STRING record), boolean, error and empty results, a NOW() formula), ROW
heights and hidden rows, COLINFO widths and hidden columns, merged ranges,
a hidden sheet and a sheet with many columns and rows for pages. The
compound file comes from scripts/fixtures/cfb_write.py.

usage: make_cells_fixture.py OUTDIR
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts", "fixtures"))
import cfb_write  # noqa: E402

# The serial date the tests fix NOW() to (2024-01-01 12:00 local time).
NOW_SERIAL = 45292.5


def rec(kind, body=b""):
    return struct.pack("<HH", kind, len(body)) + body


def xl_string(text, count16=True):
    data = text.encode("utf-16-le")
    wide = any(ord(c) > 255 for c in text)
    chars = data if wide else text.encode("latin-1")
    head = struct.pack("<H", len(text)) if count16 else struct.pack("<B", len(text))
    return head + bytes([1 if wide else 0]) + chars


def font(name, height=200, bold=False):
    return rec(0x0031, struct.pack("<HHHHHBBBB", height, 0, 0x7FFF, 700 if bold else 400, 0, 0, 0, 0, 0)
               + xl_string(name, count16=False))


def xf(font_index, fmt, style=False, wrap=False):
    flags = 0xFFF5 if style else 0x0001
    align = 0x20 | (0x08 if wrap else 0)
    return rec(0x00E0, struct.pack("<HHHBBBBIIH", font_index, fmt, flags, align, 0, 0, 0, 0, 0, 0x20C0))


def globals_stream(sheets, strings):
    """sheets: list of (name, hidden, substream bytes)."""
    head = rec(0x0809, struct.pack("<HHHHII", 0x0600, 0x0005, 0x0DBB, 0x07CC, 0, 6))
    head += rec(0x0042, struct.pack("<H", 1200))
    head += b"".join(font("Arial") for _ in range(4)) + font("Arial", 240, True)
    head += rec(0x041E, struct.pack("<H", 164) + xl_string("0.000"))
    head += b"".join(xf(0, 0, style=True) for _ in range(15))
    head += xf(0, 0) + xf(0, 164) + xf(0, 14) + xf(4, 0, wrap=True)
    head += rec(0x0293, struct.pack("<HBB", 0x8000, 0, 0xFF))
    sst = struct.pack("<II", len(strings), len(strings)) + b"".join(xl_string(s) for s in strings)
    tail = rec(0x00FC, sst) + rec(0x000A)

    def bound(offset, name, hidden):
        return rec(0x0085, struct.pack("<IBB", offset, 1 if hidden else 0, 0) + xl_string(name, count16=False))

    size = len(head) + sum(len(bound(0, n, h)) for n, h, _ in sheets) + len(tail)
    out, offset, bodies = b"", size, b""
    for name, hidden, body in sheets:
        out += bound(offset, name, hidden)
        offset += len(body)
        bodies += body
    return head + out + tail + bodies


def cell(row, col, xf_index):
    return struct.pack("<HHH", row, col, xf_index)


def rk_int(value, div=False):
    return ((value << 2) | 2 | (1 if div else 0)) & 0xFFFFFFFF


def rk_float(value, div=False):
    bits = struct.unpack("<Q", struct.pack("<d", value))[0] >> 32
    return (bits & 0xFFFFFFFC) | (1 if div else 0)


def formula(row, col, xf_index, result, tokens=b"\x1e\x01\x00", options=0):
    return rec(0x0006, cell(row, col, xf_index) + result + struct.pack("<HI", options, 0)
               + struct.pack("<H", len(tokens)) + tokens)


def special(kind, value=0):
    return bytes([kind, 0, value, 0, 0, 0, 0xFF, 0xFF])


def sheet_main():
    b = rec(0x0809, struct.pack("<HHHHII", 0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 6))
    b += rec(0x0055, struct.pack("<H", 10))
    b += rec(0x0225, struct.pack("<HH", 0, 270))
    b += rec(0x007D, struct.pack("<HHHHHH", 1, 2, 5000, 15, 0, 0))
    b += rec(0x007D, struct.pack("<HHHHHH", 4, 4, 3000, 15, 1, 0))
    b += rec(0x0200, struct.pack("<IIHHH", 0, 12, 0, 8, 0))
    for r in range(12):
        height, options = 255, 0x0100
        if r == 0:
            height, options = 600, 0x0140
        if r == 3:
            options |= 0x20
        b += rec(0x0208, struct.pack("<HHHHHHHH", r, 0, 8, height, 0, 0, options & 0xFFFF, 15))
    b += rec(0x0203, cell(0, 0, 15) + struct.pack("<d", 3.25))
    b += rec(0x027E, cell(0, 1, 15) + struct.pack("<I", rk_int(-42)))
    b += rec(0x027E, cell(0, 2, 16) + struct.pack("<I", rk_int(12345, True)))
    b += rec(0x027E, cell(0, 3, 15) + struct.pack("<I", rk_float(1.5)))
    b += rec(0x027E, cell(0, 4, 15) + struct.pack("<I", rk_float(100.0, True)))
    b += rec(0x00BD, struct.pack("<HH", 1, 0) + b"".join(struct.pack("<HI", 15, rk_int(v)) for v in (7, 8, 9))
             + struct.pack("<H", 2))
    b += rec(0x00BE, struct.pack("<HH", 2, 1) + struct.pack("<HHH", 18, 18, 18) + struct.pack("<H", 3))
    b += rec(0x0201, cell(2, 5, 18))
    b += rec(0x0205, cell(3, 0, 15) + bytes([1, 0]))
    b += rec(0x0205, cell(3, 1, 15) + bytes([0, 0]))
    b += rec(0x0205, cell(3, 2, 15) + bytes([0x07, 1]))
    b += rec(0x0205, cell(3, 3, 15) + bytes([0x2A, 1]))
    b += rec(0x00FD, cell(4, 0, 15) + struct.pack("<I", 0))
    b += rec(0x00FD, cell(4, 1, 18) + struct.pack("<I", 1))
    b += rec(0x0204, cell(4, 2, 15) + xl_string("inline label"))
    # Tokens that give the cached results, as a reader that recalculates sees them.
    b += formula(5, 0, 16, struct.pack("<d", 2.5), tokens=b"\x1f" + struct.pack("<d", 2.5))
    b += formula(5, 1, 15, special(0), tokens=b"\x17\x0c\x00formula text")
    b += rec(0x0207, xl_string("formula text"))
    b += formula(5, 2, 15, special(1, 1), tokens=b"\x1d\x01")
    b += formula(5, 3, 15, special(2, 0x0F), tokens=b"\x1c\x0f")
    b += formula(5, 4, 15, special(3), tokens=b"\x17\x00\x00")
    # NOW(): a volatile attribute token, then the function token (byte 27).
    b += formula(6, 0, 17, struct.pack("<d", NOW_SERIAL), tokens=b"\x19\x01\x00\x00\x21\x4a\x00", options=1)
    b += rec(0x0203, cell(9, 0, 15) + struct.pack("<d", 1e-7))
    b += rec(0x0203, cell(11, 7, 15) + struct.pack("<d", 12345678.9))
    b += rec(0x00E5, struct.pack("<H", 2) + struct.pack("<HHHH", 9, 10, 0, 1) + struct.pack("<HHHH", 7, 7, 3, 5))
    b += rec(0x000A)
    return b


def sheet_hidden():
    b = rec(0x0809, struct.pack("<HHHHII", 0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 6))
    b += rec(0x0200, struct.pack("<IIHHH", 0, 2, 0, 1, 0))
    b += rec(0x00FD, cell(0, 0, 15) + struct.pack("<I", 2))
    b += rec(0x0203, cell(1, 0, 15) + struct.pack("<d", -0.5))
    return b + rec(0x000A)


def sheet_wide():
    """40 columns and 120 rows of numbers: several pages across and down."""
    b = rec(0x0809, struct.pack("<HHHHII", 0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 6))
    b += rec(0x0200, struct.pack("<IIHHH", 0, 120, 0, 40, 0))
    for r in range(120):
        b += rec(0x00BD, struct.pack("<HH", r, 0)
                 + b"".join(struct.pack("<HI", 15, rk_int(r * 100 + c)) for c in range(40)) + struct.pack("<H", 39))
    return b + rec(0x000A)


def sheet_pages():
    """10 columns of 45 characters and 50 rows of 700 twips, each cell
    naming itself, with a page style a printer honours as it is: Letter,
    100 %, no margins, no header or footer, pages across before down."""
    b = rec(0x0809, struct.pack("<HHHHII", 0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 6))
    b += rec(0x0200, struct.pack("<IIHHH", 0, 50, 0, 10, 0))
    b += rec(0x0014) + rec(0x0015)
    for kind in (0x0026, 0x0027, 0x0028, 0x0029):
        b += rec(kind, struct.pack("<d", 0.0))
    b += rec(0x00A1, struct.pack("<HHHHHHHHddH", 1, 100, 1, 1, 1, 0x0003, 600, 600, 0.0, 0.0, 1))
    b += rec(0x007D, struct.pack("<HHHHHH", 0, 9, 45 * 256, 15, 0, 0))
    for r in range(50):
        b += rec(0x0208, struct.pack("<HHHHHHHH", r, 0, 10, 700, 0, 0, 0x0140, 15))
    for r in range(50):
        for c in range(10):
            b += rec(0x00FD, cell(r, c, 15) + struct.pack("<I", r * 10 + c))
    return b + rec(0x000A)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    strings = ["shared one", "shared \u00e9t\u00e9 \u4e2d", "hidden text"]
    stream = globals_stream([("Cells", False, sheet_main()), ("Hidden", True, sheet_hidden()),
                             ("Wide", False, sheet_wide())], strings)
    cfb_write.write(os.path.join(out, "cells.xls"), [("Workbook", stream)])
    names = ["R%dC%d" % (r, c) for r in range(50) for c in range(10)]
    stream = globals_stream([("Pages", False, sheet_pages())], names)
    cfb_write.write(os.path.join(out, "pages.xls"), [("Workbook", stream)])


if __name__ == "__main__":
    main()
