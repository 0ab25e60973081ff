#!/usr/bin/python3
"""A workbook of 40 sheets and 400,000 cells (python3-xlwt: numbers, shared
strings, a few number formats, merged cells and column widths), and what
python3-xlrd's open_workbook(formatting_info=True) takes to read it: its
best time and the growth of its peak resident memory.

usage: make_bench_workbook.py PATH          -> writes the workbook
       make_bench_workbook.py PATH --time RUNS -> prints "seconds peak_kb"
"""
import resource
import sys
import time

PATH = sys.argv[1]
if len(sys.argv) > 2 and sys.argv[2] == "--time":
    import xlrd
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    best = 1e9
    for _ in range(int(sys.argv[3])):
        t = time.perf_counter()
        book = xlrd.open_workbook(PATH, formatting_info=True)
        best = min(best, time.perf_counter() - t)
        if _ == 0:
            peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
        book.release_resources()
        del book
    print("%.6f %d" % (best, peak))
    sys.exit(0)

import xlwt  # noqa: E402

book = xlwt.Workbook()
styles = [xlwt.easyxf(num_format_str=f) for f in ("General", "0.00", "#,##0", "0%", "yyyy-mm-dd")]
for s in range(40):
    sheet = book.add_sheet("Sheet %d" % s)
    for c in range(10):
        sheet.col(c).width = 2500 + 200 * c
    for r in range(1000):
        row = sheet.row(r)
        for c in range(10):
            if c % 3 == 2:
                row.write(c, "text %d %d" % (s, r % 200))
            else:
                row.write(c, r * 10 + c + 0.25 * (c % 2), styles[(r + c) % len(styles)])
    sheet.write_merge(1001, 1002, 0, 3, "merged")
book.save(PATH)
