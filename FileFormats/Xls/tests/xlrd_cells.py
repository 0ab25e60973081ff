#!/usr/bin/python3
"""Prints what python3-xlrd (formatting_info=True) reads of a workbook's
sheets, one fact per line, in the form the sheet loader's test prints ours:
sheet visibility, every cell that a record made (kind, value, XF index),
merged ranges, ROW heights and hidden rows, column widths and hidden
columns.

usage: xlrd_cells.py WORKBOOK OUTPUT
"""
import sys

import xlrd


def esc(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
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
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
