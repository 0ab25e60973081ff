#!/usr/bin/python3
"""Writes the number-text fixture: openpyxl writes numbers under number
formats (one cell per row, a row label beside it, wide columns so that no
text is cut); LibreOffice renders it to PDF and pdftotext reads the texts.
number_texts_expected.tsv lists format code, number and LibreOffice's text.

Usage: make_number_text_fixtures.py [output directory]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))
CODES = ["0.00", "#,##0", "0%", "0.0%", "#,##0.00", "0.000", "yyyy-mm-dd", "d-mmm-yy", "dd/mm/yyyy", "mmm yyyy",
         "hh:mm", "0"]
NUMBERS = [1234.5678, -42.1, 0.5, 1000000.25, 0.123, 45000.75, 36526.5, 7]


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "fixtures")
    os.makedirs(outdir, exist_ok=True)
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Texts"
    ws.column_dimensions["A"].width = 8
    ws.column_dimensions["B"].width = 30
    rows = []
    for code in CODES:
        for number in NUMBERS:
            r = len(rows) + 1
            ws.cell(row=r, column=1, value="r%d" % r)
            cell = ws.cell(row=r, column=2, value=number)
            cell.number_format = code
            cell.alignment = openpyxl.styles.Alignment(horizontal="left")
            rows.append((code, number))
    work = tempfile.mkdtemp(prefix="numtext_")
    profile = tempfile.mkdtemp(prefix="numtext_lo_")
    try:
        path = os.path.join(work, "numbers.xlsx")
        wb.save(path)
        subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", "pdf",
                        "--outdir", work, path], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=300)
        text = subprocess.run(["pdftotext", "-layout", os.path.join(work, "numbers.pdf"), "-"], check=True,
                              capture_output=True, text=True).stdout
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(profile, ignore_errors=True)
    shown = {}
    for line in text.splitlines():
        m = re.match(r"\s*r(\d+)\s+(\S.*?)\s*$", line)
        if m:
            shown[int(m.group(1))] = m.group(2)
    with open(os.path.join(outdir, "number_texts_expected.tsv"), "w", encoding="utf-8") as f:
        f.write("# format code\tnumber\tLibreOffice's text\n")
        for r, (code, number) in enumerate(rows, start=1):
            f.write("%s\t%r\t%s\n" % (code, number, shown.get(r, "(missing)")))


if __name__ == "__main__":
    main()
