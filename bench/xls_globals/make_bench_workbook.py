#!/usr/bin/python3
"""A workbook of 50,000 shared strings and 4,000 XF records (python3-xlwt),
and the time python3-xlrd takes to read its globals.

usage: make_bench_workbook.py PATH   -> writes the workbook
       make_bench_workbook.py PATH --time RUNS -> prints xlrd's best time (s)
"""
import sys
import time

PATH = sys.argv[1]
if len(sys.argv) > 2 and sys.argv[2] == "--time":
    import xlrd
    best = 1e9
    for _ in range(int(sys.argv[3])):
        t = time.perf_counter()
        book = xlrd.open_workbook(PATH, formatting_info=True, on_demand=True)
        best = min(best, time.perf_counter() - t)
        book.release_resources()
    print("%.6f" % best)
    sys.exit(0)

import xlwt  # noqa: E402

book = xlwt.Workbook()
sheet = book.add_sheet("Data")
styles = []
for i in range(4000):
    style = xlwt.XFStyle()
    font = xlwt.Font()
    font.height = 160 + 20 * (i % 10)
    font.colour_index = 8 + i % 56
    font.bold = (i // 10) % 2 == 1
    style.font = font
    fill = xlwt.Pattern()
    fill.pattern = 1 + (i // 20) % 18
    fill.pattern_fore_colour = 8 + (i // 360) % 56
    style.pattern = fill
    styles.append(style)
for r in range(50000):
    sheet.write(r % 60000, 0, "bench string %06d with some text" % r, styles[r % 4000])
book.save(PATH)
