#!/usr/bin/python3
"""Writes fixtures/bool_error.xls: python3-openpyxl writes booleans, error
literals and formulas with error results in wide columns; LibreOffice computes
the formulas and saves the workbook as BIFF8. The XLS and XLSX plug-ins must
place these texts alike (centred, as LibreOffice shows them).

Usage: make_bool_error_fixture.py [output directory]
"""
import os
import shutil
import sys
import tempfile

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts", "fixtures"))
import lo_convert  # noqa: E402


def main():
    out = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(HERE, "fixtures")
    work = tempfile.mkdtemp(prefix="bool_error_")
    try:
        wb = openpyxl.Workbook()
        ws = wb.active
        ws.title = "Values"
        ws["A1"] = True
        ws["B1"] = False
        ws["C1"] = "=1/0"
        ws["D1"] = "=NA()"
        ws["C2"] = 42
        ws["D2"] = "left"
        for column in "ABCD":
            ws.column_dimensions[column].width = 20
        path = os.path.join(work, "bool_error.xlsx")
        wb.save(path)
        lo_convert.convert(path, "xls", work)
        shutil.copy(os.path.join(work, "bool_error.xls"), os.path.join(out, "bool_error.xls"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
