#!/usr/bin/python3
"""Prints what python3-xlrd (formatting_info=True) reads of a workbook's
sheets, one fact per line, in the form the sheet loader's test prints ours:
sheet visibility, every cell that a record made (kind, value, XF index),
merged ranges, ROW heights and hidden rows, column widths and hidden
columns.

usage: xlrd_cells.py [--password PASSWORD] WORKBOOK OUTPUT [WORKBOOK OUTPUT...]
With a password, each workbook is first decrypted by python3-msoffcrypto.
Many workbooks in one run spare the interpreter's start per workbook.
"""
import io
import sys

import xlrd


def esc(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")


def open_book(path, password):
    if password is None:
        return xlrd.open_workbook(path, formatting_info=True)
    import msoffcrypto

    with open(path, "rb") as f:
        office = msoffcrypto.OfficeFile(f)
        office.load_key(password=password)
        plain = io.BytesIO()
        office.decrypt(plain)
    return xlrd.open_workbook(file_contents=plain.getvalue(), formatting_info=True)


def dump(path, output, password):
    book = open_book(path, password)
    lines = []
    for s, sheet in enumerate(book.sheets()):
        lines.append("sheet %d %s %d" % (s, esc(sheet.name), sheet.visibility))
        for r in range(sheet.nrows):
            for c, cell in enumerate(sheet.row(r)):
                kind = cell.ctype
                if kind == xlrd.XL_CELL_EMPTY:
                    continue
                if kind in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    value = "number %.17g" % cell.value
                elif kind == xlrd.XL_CELL_TEXT:
                    value = "text " + esc(cell.value)
                elif kind == xlrd.XL_CELL_BOOLEAN:
                    value = "bool %d" % cell.value
                elif kind == xlrd.XL_CELL_ERROR:
                    value = "error " + xlrd.error_text_from_code.get(cell.value, "#NULL!")
                else:
                    value = "blank"
                lines.append("cell %d %d %d %s xf %d" % (s, r, c, value, cell.xf_index))
        for rlo, rhi, clo, chi in sheet.merged_cells:
            lines.append("merge %d %d %d %d %d" % (s, rlo, rhi - 1, clo, chi - 1))
        for r, info in sorted(sheet.rowinfo_map.items()):
            lines.append("row %d %d %d %d" % (s, r, info.height, info.hidden))
        for c, info in sorted(sheet.colinfo_map.items()):
            lines.append("col %d %d %d %d" % (s, c, info.width, info.hidden))
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


def main():
    args = sys.argv[1:]
    password = None
    if args[:1] == ["--password"]:
        password = args[1]
        args = args[2:]
    if not args or len(args) % 2:
        sys.exit(__doc__)
    for i in range(0, len(args), 2):
        dump(args[i], args[i + 1], password)


if __name__ == "__main__":
    main()
