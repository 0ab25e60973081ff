#!/usr/bin/python3
"""Writes the number-format case fixture: openpyxl writes one cell per
format code and value (the code's sections of every kind: fractions,
hidden sections, scaling commas, elapsed time, exponents, colours,
currency and locale tags); LibreOffice converts the workbook to CSV with
the texts as shown. number_format_cases.tsv lists format code, value and
LibreOffice's text; number_format_cases.xlsx is the workbook (column A,
one cell per line of the list), and FileFormats/Xls/tests/fixtures has
LibreOffice's BIFF8 copy of it.

Usage: make_number_format_cases.py [output directory]
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = [
    ("# ?/?", [1234567.891, 2.375, -9876.5, 0.5, 3, 0, -0.25, 0.04]),
    ("# ??/??", [2.375, 3.14159, -1.7, 0.333333]),
    ("?/?", [0.5, 2.375, 0.75]),
    ("# ?/8", [2.375, 1.1, 5]),
    ("# ?/100", [0.42, 3.071]),
    (";;;", [1234.5, -3, 0]),
    ("0.0,,\" M\"", [1234567.891, -5500000, 0]),
    ("#,##0,", [1234567.891, 999]),
    ("#,##0.00,\"K\"", [1234567.891]),
    ("[h]:mm:ss", [1.0959722222, 0.5, 2.75, 0.0001]),
    ("[mm]:ss", [0.0625, 1.5]),
    ("[ss]", [0.01]),
    ("[h]:mm", [1.25, 3.999]),
    ("0.00E+00", [1234567.891, 0.00123, -45.6, 0, 1.5]),
    ("0.000E+00", [1234567.891, 98765]),
    ("##0.0E+0", [1234567.891, 0.000123]),
    ("0.00E-00", [1234567.891, 0.00123]),
    ("[Red]0.00", [12.345, -1]),
    ("[Blue]#,##0;[Red]-#,##0", [1234.5, -1234.5, 0]),
    ("0.00;[Red]-0.00", [5, -5]),
    ("[Color10]0", [7]),
    ("[Green]0;[Magenta](0);[Cyan]\"zero\"", [3, -3, 0]),
    ("[>=100][Blue]0;[<0][Red]0;0.0", [150, -20, 50]),
    ("#,##0.00 [$\u20ac-407]", [1234.567, -2.5]),
    ("[$$-409]#,##0.00", [1234.567]),
    ("[$\u00a3-809]#,##0", [98765.4]),
    ("#,##0.00 [$USD]", [12.5]),
    ("[$-F800]dddd, mmmm dd, yyyy", [45000]),
    ("[$-409]d-mmm-yy", [45000]),
    ("0;-0;;@", [5, -5, 0]),
    ("0.0%", [0.1234, -0.5]),
    ("mmmm d, yyyy", [45351, 45000.75]),
    ("d mmm, yyyy", [45351]),
    ("mm:ss.0", [0.000734, 0.0104, 0.5]),
    ("General", [1234567890123, -50000000000, 0.000012345, 1.2345e-07, -0.5, 1e-10, 12345678901.25]),
    ("@", [-5, -1.5, 3]),
    ("0;-0;0;\"txt:\"@", [5, -5]),
]


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "fixtures")
    os.makedirs(outdir, exist_ok=True)
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Codes"
    ws.column_dimensions["A"].width = 60
    rows = []
    for code, values in CASES:
        for value in values:
            cell = ws.cell(row=len(rows) + 1, column=1, value=value)
            cell.number_format = code
            rows.append((code, value))
    work = tempfile.mkdtemp(prefix="numfmt_cases_")
    try:
        path = os.path.join(work, "codes.xlsx")
        wb.save(path)
        subprocess.run(["soffice", "-env:UserInstallation=file://" + work + "/profile", "--headless", "--norestore",
                        "--convert-to", "csv:Text - txt - csv (StarCalc):9,34,76,1,,1033,false,true,true,false,false",
                        "--outdir", work, path], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=300)
        with open(os.path.join(work, "codes.csv"), encoding="utf-8", newline="") as f:
            shown = [row[0] if row else "" for row in csv.reader(f, delimiter="\t")]
        # The same cells as BIFF8 for the XLS plug-in's tests (LibreOffice's
        # CSV of that file shows the same texts).
        subprocess.run(["soffice", "-env:UserInstallation=file://" + work + "/profile", "--headless", "--norestore",
                        "--convert-to", "xls", "--outdir", work, path], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)
        shutil.copy(os.path.join(work, "codes.xls"),
                    os.path.join(HERE, "..", "..", "..", "Xls", "tests", "fixtures", "number_format_cases.xls"))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    wb.save(os.path.join(outdir, "number_format_cases.xlsx"))
    with open(os.path.join(outdir, "number_format_cases.tsv"), "w", encoding="utf-8") as f:
        f.write("# format code\tvalue\tLibreOffice's text (CSV export, as shown)\n")
        for i, (code, value) in enumerate(rows):
            f.write("%s\t%r\t%s\n" % (code, value, shown[i] if i < len(shown) else "(missing)"))


if __name__ == "__main__":
    main()
