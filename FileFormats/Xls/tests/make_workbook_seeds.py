#!/usr/bin/python3
"""Seeds of fuzz/xls_workbook (whole files) from the sheet loader's fixtures:
the workbooks whole; cut inside the globals and inside a sheet; BOUNDSHEET
offsets into the middle of a record and past the end; BOF ... EOF nested
100,000 deep in a sheet (plain and behind FILEPASS); MULRK and MULBLANK of
sizes 0-5; MERGECELLS counts beyond their body; a chart BEGIN without END;
LibreOffice's charts cut, with five axes, without an END and with a nested
BOF;
FILEPASS headers of every version pair; protected files with the fuzz
password, the default password and a damaged verifier (wrong password).

usage: make_workbook_seeds.py FIXTUREDIR DECRYPTFIXTUREDIR SEEDDIR
"""
import os
import struct
import sys
import tempfile

import olefile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts", "fixtures"))
import cfb_write  # noqa: E402

FIXTURES, DECRYPT, OUT = sys.argv[1:4]
os.makedirs(OUT, exist_ok=True)


def save(name, data):
    with open(os.path.join(OUT, name), "wb") as out:
        out.write(data)


def wrap(stream):
    with tempfile.NamedTemporaryFile(delete=False) as f:
        path = f.name
    cfb_write.write(path, [("Workbook", bytes(stream))])
    data = open(path, "rb").read()
    os.remove(path)
    return data


def rec(kind, body=b""):
    return struct.pack("<HH", kind, len(body)) + body


def records(stream, start=0):
    at = start
    while at + 4 <= len(stream):
        kind, size = struct.unpack_from("<HH", stream, at)
        yield at, kind, size
        at += 4 + size
        if kind == 0x000A and start == 0:
            return


def stream_of(path):
    return bytearray(olefile.OleFileIO(path).openstream("Workbook").read())


def sheet_offsets(stream):
    return [(at, struct.unpack_from("<I", stream, at + 4)[0]) for at, kind, _ in records(stream) if kind == 0x0085]


def insert_in_sheet(stream, extra):
    """extra records right after the first sheet's BOF; later offsets move."""
    bounds = sheet_offsets(stream)
    first = bounds[0][1]
    bof_size = struct.unpack_from("<H", stream, first + 2)[0]
    at = first + 4 + bof_size
    out = bytearray(stream[:at]) + extra + stream[at:]
    for where, offset in bounds:
        if offset > first:
            struct.pack_into("<I", out, where + 4, offset + len(extra))
    return out


BOF = rec(0x0809, struct.pack("<HH", 0x0600, 0x0010))  # short nested BOFs keep the seeds small
cells = stream_of(os.path.join(FIXTURES, "cells.xls"))
save("cells", wrap(cells))
for name in ("globals_biff5.xls", "default_password.xls"):
    save(name.replace(".xls", ""), open(os.path.join(FIXTURES, name), "rb").read())
for name in ("rc4.xls", "cryptoapi40.xls"):
    save(name.replace(".xls", ""), open(os.path.join(DECRYPT, name), "rb").read())

for cut in (10, 100, 400, 900, sheet_offsets(cells)[0][1] + 30, len(cells) - 3):
    save("cut_%d" % cut, wrap(cells[:cut]))
for label, offset in (("middle", sheet_offsets(cells)[0][1] + 3), ("past_end", len(cells) + 1000),
                      ("huge", 0xFFFFFFF0)):
    s = bytearray(cells)
    struct.pack_into("<I", s, sheet_offsets(s)[0][0] + 4, offset)
    save("boundsheet_" + label, wrap(s))
save("nested_bof", wrap(insert_in_sheet(cells, BOF * 100000 + rec(0x000A) * 100000)))
save("multi_short", wrap(insert_in_sheet(cells, b"".join(rec(k, bytes(n)) for n in range(6)
                                                         for k in (0x00BD, 0x00BE)))))
save("merge_counts", wrap(insert_in_sheet(cells, rec(0x00E5, struct.pack("<H", 0xFFFF) + bytes(8))
                                          + rec(0x00E5, struct.pack("<H", 1027) + bytes(8 * 1027)))))
save("chart_begin", wrap(insert_in_sheet(cells, rec(0x0809, struct.pack("<HHHHII", 0x0600, 0x0020, 0, 0, 0, 6))
                                         + rec(0x1033) * 3 + rec(0x1041, bytes(18)) * 5)))

# FILEPASS of every version pair in place of the first record after BOF.
bof_end = 4 + struct.unpack_from("<H", cells, 2)[0]
for major in range(6):
    for minor in range(5):
        body = struct.pack("<HHH", 1, major, minor) + bytes(48)
        s = bytearray(cells[:bof_end]) + rec(0x002F, body) + cells[bof_end:]
        for where, offset in sheet_offsets(s):
            struct.pack_into("<I", s, where + 4, offset + 4 + len(body))
        save("filepass_%d_%d" % (major, minor), wrap(s))
save("filepass_xor", wrap(cells[:bof_end] + rec(0x002F, struct.pack("<HHH", 0, 0x1234, 0x5678)) + cells[bof_end:]))

# Protected: a damaged verifier, and deep nesting behind FILEPASS.
rc4 = open(os.path.join(DECRYPT, "rc4.xls"), "rb").read()
ole = olefile.OleFileIO(os.path.join(DECRYPT, "rc4.xls"))
protected = bytearray(ole.openstream("Workbook").read())
for at, kind, size in records(protected):
    if kind == 0x002F:
        wrong = bytearray(protected)
        wrong[at + 4 + 6 + 16] ^= 0x55
        save("rc4_wrong_verifier", wrap(wrong))
        break
save("rc4_nested_bof", wrap(insert_in_sheet(protected, BOF * 20000 + rec(0x000A) * 20000)))

# Pivot views with style blocks, and a table with its style and formats.
view = (struct.pack("<8H", 0, 5, 0, 3, 1, 2, 1, 0) + bytes(20) + struct.pack("<4H", 3, 0, 2, 0) + b"\x00PV")
addl = (rec(0x0864, b"\x64\x08\x00\x00\x00\x00" + bytes(6) + struct.pack("<HB", 2, 0) + b"PV")
        + rec(0x0864, b"\x64\x08\x00\x00\x00\x1e" + bytes(6) + struct.pack("<HH", 10, 2) + "SA".encode("utf-16-le"))
        + rec(0x0864, b"\x64\x08\x00\x00\x00\xff"))
feature = (bytes(4) + struct.pack("<4H", 1, 4, 0, 2) + bytes(7) + struct.pack("<HI", 1, 0) + bytes(2)
           + struct.pack("<4H", 1, 4, 0, 2) + bytes(64) + struct.pack("<HB", 2, 0) + b"T1" + struct.pack("<H", 3))
lists = (rec(0x0877, bytes(12) + struct.pack("<HIH", 1, 0, 0x45) + struct.pack("<HB", 2, 0) + b"TS")
         + rec(0x0877, bytes(12) + struct.pack("<HI", 0, 0) + struct.pack("<9i", 0, -1, 6, -1, 0, -1, 0, 0, 0)
               + bytes(6)))
save("pivot_table", wrap(insert_in_sheet(cells, rec(0x00B0, view) * 2 + addl + rec(0x0872, feature) + lists)))

# Drawings: the LibreOffice fixture whole, an FDG announcing 2^31 shapes,
# TXO runs that do not fit.
save("drawings", open(os.path.join(FIXTURES, "drawings.xls"), "rb").read())
drawn = stream_of(os.path.join(FIXTURES, "drawings.xls"))
for at, kind, size in records(drawn, sheet_offsets(drawn)[0][1]):
    if kind == 0x00EC:
        body = drawn[at + 4:at + 4 + size]
        fdg = body.find(b"\x08\xf0")
        if fdg >= 2:
            big = bytearray(drawn)
            struct.pack_into("<I", big, at + 4 + fdg + 6, 0x7FFFFFFF)
            save("fdg_csp_2g", wrap(big))
        break
for at, kind, size in records(drawn, sheet_offsets(drawn)[0][1]):
    if kind == 0x01B6:
        bad = bytearray(drawn)
        struct.pack_into("<H", bad, at + 4 + 12, 0xFFF8)
        save("txo_runs", wrap(bad))
        break

# Charts: the LibreOffice fixture whole; cut inside its first chart
# substream; an axis group with five axes; the first END of a chart dropped;
# a chart whose block holds a nested BOF.
save("charts", open(os.path.join(FIXTURES, "charts.xls"), "rb").read())
charted = stream_of(os.path.join(FIXTURES, "charts.xls"))
chart_at = next(at for at, kind, size in records(charted, sheet_offsets(charted)[0][1])
                if kind == 0x0809 and struct.unpack_from("<H", charted, at + 6)[0] == 0x0020)
chart_records = []
for at, kind, size in records(charted, chart_at + 4 + struct.unpack_from("<H", charted, chart_at + 2)[0]):
    chart_records.append((at, kind, size))
    if kind == 0x000A:
        break
chart_end = chart_records[-1][0] + 4


def charts_with(at, extra=b"", drop=0):
    """extra in place of drop bytes at offset at of the chart fixture's stream."""
    out = bytearray(charted[:at]) + extra + charted[at + drop:]
    for where, offset in sheet_offsets(charted):
        if offset > at:
            struct.pack_into("<I", out, where + 4, offset + len(extra) - drop)
    return out


for share in (1, 3, 6, 9):
    cut = chart_at + (chart_end - chart_at) * share // 10
    save("chart_cut_%d" % share, wrap(charted[:cut]))
axis = next(at for at, kind, size in chart_records if kind == 0x101D)
axis_end = next(at + 4 + size for at, kind, size in chart_records if at > axis and kind == 0x1034)
save("chart_axes_5", wrap(charts_with(axis, bytes(charted[axis:axis_end]) * 4)))
first_end = next(at for at, kind, size in chart_records if kind == 0x1034)
save("chart_no_end", wrap(charts_with(first_end, drop=4)))
first_begin = next(at for at, kind, size in chart_records if kind == 0x1033)
save("chart_nested_bof", wrap(charts_with(first_begin + 4, BOF * 8 + rec(0x000A) * 8)))

# BIFF5 objects: a line, a rectangle, a picture with IMDATA, a polygon with
# COORDLIST, a text object and a check box in the BIFF5 fixture's sheet.
biff5 = bytearray(olefile.OleFileIO(os.path.join(FIXTURES, "globals_biff5.xls")).openstream("Book").read())


def object5(kind, rest):
    return rec(0x005D, struct.pack("<IHHH8HH", 1, kind, 1, 0x200, 1, 0, 1, 0, 3, 0, 4, 0, 0) + bytes(6) + rest)


fill_line = bytes([9, 10, 1, 0, 12, 7, 3, 0]) + bytes(2)
objects = (object5(1, bytes([8, 2, 3, 0, 0, 0, 1])) + object5(2, fill_line)
           + object5(8, fill_line + bytes(4)) + rec(0x007F, struct.pack("<HHI", 9, 1, 6) + b"\x01\x02\x03")
           + rec(0x003C, b"\x04\x05\x06")
           + object5(9, fill_line + struct.pack("<H", 1) + bytes(10) + struct.pack("<H", 3))
           + rec(0x00A9, struct.pack("<6H", 1, 2, 3, 4, 5, 6))
           + object5(6, fill_line + struct.pack("<HHH", 5, 0, 16) + bytes(4) + struct.pack("<HH", 0x12, 0) + bytes(12)
                     + b"Hello\x00" + bytes(16))
           + object5(11, fill_line + bytes(32) + struct.pack("<HHH", 0, 0, 3) + b"Yes\x00" + struct.pack("<H", 1)
                     + bytes(4) + struct.pack("<H", 1)))
bounds5 = [(at, struct.unpack_from("<I", biff5, at + 4)[0]) for at, kind, _ in records(biff5) if kind == 0x0085]
first5 = bounds5[0][1]
at5 = first5 + 4 + struct.unpack_from("<H", biff5, first5 + 2)[0]
out5 = bytearray(biff5[:at5]) + objects + biff5[at5:]
for where, offset in bounds5:
    if offset > first5:
        struct.pack_into("<I", out5, where + 4, offset + len(objects))
with tempfile.NamedTemporaryFile(delete=False) as f:
    path5 = f.name
cfb_write.write(path5, [("Book", bytes(out5))])
save("biff5_objects", open(path5, "rb").read())
os.remove(path5)

# LABEL and STRING texts that go on in CONTINUE records (8-bit and 16-bit
# parts), and a LABEL whose count goes beyond its parts.
def label(row, count, first):
    return rec(0x0204, struct.pack("<HHHH", row, 0, 15, count) + first)


formula = rec(0x0006, struct.pack("<HHH", 9, 0, 15) + bytes(6) + b"\xff\xff" + bytes(6))
continued = (label(7, 6, b"\x00ab") + rec(0x003C, b"\x01c\x00\xe9\x00") + rec(0x003C, b"\x00de")
             + formula + rec(0x0207, struct.pack("<H", 4) + b"\x00lo") + rec(0x003C, b"\x01n\x00g\x00"))
save("label_continue", wrap(insert_in_sheet(cells, continued)))
save("label_continue_short", wrap(insert_in_sheet(cells, label(7, 9, b"\x00ab") + rec(0x003C, b"\x00c"))))

# A BIFF5 workbook of a worksheet and a chart sheet whose series name,
# values and categories are BIFF5 3-D references into the worksheet.
def ref3d5(sheet, row, col):
    return b"\x3a" + struct.pack("<h8xHHHB", -1, sheet, sheet, row, col)


def area3d5(sheet, r1, r2, c1, c2):
    return b"\x3b" + struct.pack("<h8xHHHHBB", -1, sheet, sheet, r1, r2, c1, c2)


def brai(ident, tokens):
    return rec(0x1051, struct.pack("<BBHHH", ident, 2, 0, 0, len(tokens)) + tokens)


bof5 = struct.pack("<HHHH", 0x0500, 0x0005, 0x0DBB, 0x07CB)
data5 = rec(0x0809, struct.pack("<HHHH", 0x0500, 0x0010, 0x0DBB, 0x07CB))
data5 += rec(0x0204, struct.pack("<HHHH", 0, 0, 15, 5) + b"Sales")
for row in range(1, 4):
    data5 += rec(0x0204, struct.pack("<HHHH", row, 0, 15, 1) + bytes([0x60 + row]))
    data5 += rec(0x0203, struct.pack("<HHHd", row, 1, 15, 10.0 * row))
data5 += rec(0x000A)
chart5 = (rec(0x0809, struct.pack("<HHHH", 0x0500, 0x0020, 0x0DBB, 0x07CB)) + rec(0x1003, bytes(12)) + rec(0x1033)
          + brai(0, ref3d5(0, 0, 0)) + brai(1, area3d5(0, 1, 3, 1, 1)) + brai(2, area3d5(0, 0xC001, 0xC003, 0, 0))
          + rec(0x1034) + rec(0x000A))
head5 = rec(0x0809, bof5)
sheet_rec = len(head5)
head5 += rec(0x0085, struct.pack("<IBB", 0, 0, 0) + b"\x01S")
chart_rec = len(head5)
head5 += rec(0x0085, struct.pack("<IBB", 0, 0, 2) + b"\x01C") + rec(0x0017, b"\x02\x03S") + rec(0x000A)
stream5 = bytearray(head5 + data5 + chart5)
struct.pack_into("<I", stream5, sheet_rec + 4, len(head5))
struct.pack_into("<I", stream5, chart_rec + 4, len(head5) + len(data5))
with tempfile.NamedTemporaryFile(delete=False) as f:
    path5 = f.name
cfb_write.write(path5, [("Book", bytes(stream5))])
save("biff5_chart", open(path5, "rb").read())
os.remove(path5)

# LibreOffice's STRING records continued in CONTINUE records, whole.
save("longtext", open(os.path.join(FIXTURES, "longtext.xls"), "rb").read())
