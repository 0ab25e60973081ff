#!/usr/bin/env python3
"""Seeds of fuzz/xls_plugin: the workbook seeds of fuzz/xls_workbook and the
XLS test fixtures (all made by our scripts), plain and behind each option
byte (gridlines, fitted letter page, printed pages)."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "seeds")
FIXTURES = os.path.join(ROOT, "FileFormats", "Xls", "tests", "fixtures")
WORKBOOK_SEEDS = os.path.join(ROOT, "fuzz", "xls_workbook", "seeds")

os.makedirs(OUT, exist_ok=True)


def save(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


for name in sorted(os.listdir(WORKBOOK_SEEDS)):
    with open(os.path.join(WORKBOOK_SEEDS, name), "rb") as f:
        data = f.read()
    # The large ones are the parse's concern (fuzz/xls_workbook).
    if len(data) <= 100000:
        save("workbook_" + name, data)
for name in ("paint", "cells", "pages", "charts", "drawings", "default_password", "globals_biff5", "huge"):
    with open(os.path.join(FIXTURES, name + ".xls"), "rb") as f:
        data = f.read()
    save(name, data)
    for option in (0, 2, 4, 7):
        save("%s_opt%d" % (name, option), bytes([option]) + data)
