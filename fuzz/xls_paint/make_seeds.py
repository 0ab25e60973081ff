#!/usr/bin/python3
"""Writes the seed models of fuzz_xls_paint (layout in XlsPaintFuzz.cpp):
the sheet models of the LibreOffice-saved paint fixtures (read with
python3-xlrd, cut into windows the layout can hold), a built model with a
striped table (LibreOffice writes no table records to XLS) and the hostile
cases."""
import os
import struct
import sys

import xlrd

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXTURES = os.path.join(ROOT, "FileFormats", "Xls", "tests", "fixtures")
# The fixtures the LibreOffice-judged painting tests use.
PAINT_FIXTURES = ("paint", "page", "pivot")


def text(s, length=None):
    pattern = s.encode("utf-8")
    if len(pattern) > 255:
        # Whole characters only: the pattern repeats into the text.
        pattern = pattern[:255].decode("utf-8", "ignore").encode("utf-8")
    return struct.pack("<HB", length if length is not None else len(pattern), len(pattern)) + pattern


def model(rows=12, cols=8, fonts=(), xfs=(), cells=(), merged=(), strings=(), tables=(), pivots=(),
          stripe=(1, 1), flags=0):
    out = struct.pack("<9B3B", rows, cols, len(fonts), len(xfs), len(cells), len(merged), len(strings),
                      len(tables), len(pivots), stripe[0], stripe[1], flags)
    for height, charset, bold in fonts:
        out += struct.pack("<hBB", height, charset, bold)
    for font, h, v, wrap, indent, fill, borders, diag in xfs:
        out += struct.pack("<hBBBBB5BB", font, h, v, wrap, indent, fill, *borders, diag)
    for row, col, xf, kind, shared, width, body, merge in cells:
        out += struct.pack("<HHhBhh", row, col, xf, kind, shared, width) + body
        out += bytes([1, merge]) if merge >= 0 else bytes([0])
    for r1, r2, c1, c2, xf in merged:
        out += struct.pack("<HHHHh", r1, r2, c1, c2, xf)
    for runs, has_runs, body in strings:
        out += struct.pack("<BB", len(runs), has_runs)
        for pos, font in runs:
            out += struct.pack("<HH", pos, font)
        out += body
    for area, header, stripes in tables:
        out += struct.pack("<4HBB", *area, header, stripes)
    for area, data_row in pivots:
        out += struct.pack("<5H", *area, data_row)
    return out


NONE = (5, 5, 5, 5, 5)
ALL = (0, 0, 0, 0, 5)
SEEDS = {
    "cells": model(
        fonts=[(147, 0, 1), (147, 177, 0)],
        xfs=[(0, 0, 0, 0, 0, 1, NONE, 0), (0, 2, 1, 0, 0, 0, ALL, 0), (1, 3, 2, 1, 2, 2, (1, 2, 3, 4, 0), 3),
             (2, 0, 0, 0, 0, 1, NONE, 0)],
        cells=[(0, 0, 1, 5, 0, 0, text("centred spill over the neighbours"), -1),
               (1, 1, 2, 5, 0, 0, text("wrapped words in a narrow cell"), -1),
               (2, 2, 0, 6, 0, 0, text("42"), -1),
               (3, 0, 3, 5, 0, 0, text("hebrew right"), -1),
               (4, 1, 0, 1, 0, 0, text(""), 0), (4, 2, 0, 1, 0, 0, text(""), 0),
               (5, 0, 0, 7, 0, 0, text(""), -1)],
        merged=[(4, 5, 1, 2, 1)],
        strings=[([(6, 1), (10, 2)], 1, text("plain bold red"))],
        tables=[((6, 10, 1, 3), 1, 1)], pivots=[((0, 4, 4, 6), 2)], flags=7),
    "long_wrapped": model(xfs=[(0, 1, 0, 1, 0, 1, NONE, 0)],
                          cells=[(0, 0, 0, 5, 0, 0, text("word ", 32767), -1),
                                 (1, 0, 0, 5, 0, 2, text("x", 32767), -1)]),
    # Wrapped lines of thousands of zero-width characters in a wide merged
    # range: one word with a visible pair now and then, and words apart.
    "wide_zero_width_lines": model(xfs=[(0, 1, 0, 1, 0, 1, NONE, 0)],
                                   cells=[(0, 0, 0, 5, 0, 1, text("\x0f" * 250 + "ab", 32767), 0),
                                          (2, 0, 0, 5, 0, 1, text("\x0f" * 200 + "cd ", 32767), 1)],
                                   merged=[(0, 1, 0, 7, 0), (2, 3, 0, 7, 0)]),
    # One wrapped line of 32,767 zero-width characters in a wide merged
    # range: it fits whole, so no prefix of it needs measuring.
    "wrapped_zero_width_long_line": model(xfs=[(0, 1, 0, 1, 0, 1, NONE, 0)],
                                          cells=[(0, 0, 0, 5, 0, 1, text("\x0f" * 15, 32767), 0)],
                                          merged=[(0, 1, 0, 7, 0)]),
    "long_unwrapped": model(cells=[(0, 1, 0, 5, 0, 0, text("spill ", 32767), -1),
                                   (1, 0, 0, 5, 0, 0, text("z", 32767), -1)]),
    "hostile_indexes": model(
        fonts=[(0, 0, 0)], xfs=[(900, 9, 9, 1, 255, 3, (9, 9, 9, 9, 9), 3)],
        cells=[(0, 0, 5000, 5, 0, -3, text("xf out of range"), -1),
               (900, 700, 0, 5, 0, 0, text("beyond the geometry"), -1),
               (1, 1, 0, 7, 99, 0, text(""), -1), (2, 2, 0, 7, 0, 0, text(""), 7)],
        merged=[(5, 2, 6, 1, 77)],
        strings=[([(900, 3), (2, 600)], 1, text("runs past the end")), ([(1, 1)], 0, text("claimed"))]),
    "zero_stripes": model(tables=[((1, 60, 0, 7), 1, 1)], stripe=(0, 0), pivots=[((0, 900, 0, 900), 0)]),
}


# The loader's mappings (Workbook.cpp): BIFF8 line styles to line kinds,
# fill patterns to fill kinds (0 solid, 1 none, 2 hatched).
LINE_KINDS = (5, 0, 0, 1, 2, 0, 0, 2, 1, 3, 3, 3, 3, 3)


def line_kind(style):
    return LINE_KINDS[style] if style < len(LINE_KINDS) else 5


def fill_kind(pattern):
    return 1 if pattern == 0 or pattern > 18 else 0 if pattern <= 4 else 2


def pivot_areas(path):
    """The SXVIEW areas (first/last row, first/last column, first data row)
    of each worksheet substream, in sheet order."""
    import olefile
    with olefile.OleFileIO(path) as ole:
        data = ole.openstream("Workbook").read()
    areas, sheet, depth, at = {}, -1, 0, 0
    while at + 4 <= len(data):
        kind, size = struct.unpack_from("<HH", data, at)
        body = data[at + 4:at + 4 + size]
        at += 4 + size
        if kind == 0x0809:
            depth += 1
            if depth == 1:
                sheet += 1
        elif kind == 0x000A:
            depth -= 1
        elif kind == 0x00B0 and len(body) >= 12:
            first_row, last_row, first_col, last_col, _, data_row = struct.unpack_from("<6H", body)
            areas.setdefault(sheet - 1, []).append(((first_row, last_row, first_col, last_col), data_row))
    return areas


# The layout's caps (XlsPaintFuzz.cpp).
MAX_FONTS, MAX_XFS, MAX_CELLS, MAX_STRINGS = 15, 31, 47, 31


class FixtureWindow:
    """Rows of one sheet whose XFs, fonts and strings fit the layout's caps."""

    def __init__(self, book, sheet, first_row):
        self.book, self.sheet, self.first_row = book, sheet, first_row
        self.cells, self.xfs, self.fonts, self.strings = [], {}, {}, {}
        self.pivots = []

    def font(self, index):
        if index in self.fonts:
            return self.fonts[index]
        if len(self.fonts) >= MAX_FONTS or index >= len(self.book.font_list):
            return 0
        self.fonts[index] = len(self.fonts) + 1
        return self.fonts[index]

    def xf(self, index):
        if index not in self.xfs:
            self.xfs[index] = len(self.xfs)
        return self.xfs[index]

    def encode(self, flags):
        last_row = max(r for r, _, _ in self.cells)
        rows = last_row - self.first_row + 1
        merged = []
        for r1, r2, c1, c2 in self.sheet.merged_cells:
            if r1 >= self.first_row and r2 - 1 <= last_row and len(merged) < 5:
                merged.append((r1 - self.first_row, r2 - 1 - self.first_row, c1, c2 - 1,
                               self.xf(self.sheet.cell_xf_index(r1, c2 - 1))))
        cells = []
        for r, c, kind in self.cells:
            value = self.sheet.cell_value(r, c)
            merge = next((i for i, (r1, r2, c1, c2, _) in enumerate(merged)
                          if r1 <= r - self.first_row <= r2 and c1 <= c <= c2), -1)
            shared = self.strings.get((r, c), 0)
            if kind == xlrd.XL_CELL_NUMBER:
                body, code = text("%g" % value), 6
            elif kind == xlrd.XL_CELL_BLANK:
                body, code = text(""), 1
            elif (r, c) in self.strings:
                body, code = text(""), 7
            else:
                body, code = text(str(value)), 5
            cells.append((r - self.first_row, c, self.xf(self.sheet.cell_xf_index(r, c)), code, shared, 0, body,
                          merge))
        strings = []
        for (r, c) in sorted(self.strings, key=self.strings.get):
            runs = [(pos, self.font(f)) for pos, f in self.sheet.rich_text_runlist_map.get((r, c), [])][:7]
            strings.append((runs, 1 if runs else 0, text(self.sheet.cell_value(r, c))))
        # XFs after the cells and strings that name them, fonts after the XFs and runs.
        xfs = []
        for index in sorted(self.xfs, key=self.xfs.get):
            x = self.book.xf_list[index]
            a, b = x.alignment, x.border
            borders = tuple(line_kind(v) for v in (b.left_line_style, b.right_line_style, b.top_line_style,
                                                    b.bottom_line_style, b.diag_line_style))
            wrap = 1 if a.text_wrapped or a.hor_align == 5 or a.vert_align == 3 else 0
            xfs.append((self.font(x.font_index), a.hor_align, a.vert_align, wrap, a.indent_level,
                        fill_kind(x.background.fill_pattern), borders, b.diag_down | b.diag_up << 1))
        fonts = []
        for index in sorted(self.fonts, key=self.fonts.get):
            f = self.book.font_list[index]
            fonts.append((f.height * 2 // 3, f.character_set & 0xFF, f.bold))  # twips to tenths of a pixel
        # The layout stores the counts less one.
        return model(rows=rows - 1, cols=min(self.sheet.ncols, 32) - 1, fonts=fonts, xfs=xfs[:MAX_XFS], cells=cells, merged=merged,
                     strings=strings, pivots=self.pivots, flags=flags)


def fixture_models(limit_per_sheet=6):
    """name -> seed of each window of the paint fixtures' sheets."""
    out = {}
    for name in PAINT_FIXTURES:
        path = os.path.join(FIXTURES, name + ".xls")
        book = xlrd.open_workbook(path, formatting_info=True)
        pivots = pivot_areas(path)
        for number, sheet in enumerate(book.sheets()):
            windows, window = [], None
            for r in range(sheet.nrows):
                row = [(r, c, sheet.cell_type(r, c)) for c in range(min(sheet.ncols, 32))
                       if sheet.cell_type(r, c) != xlrd.XL_CELL_EMPTY]
                xfs = {sheet.cell_xf_index(r, c) for r, c, _ in row}
                if window is None or len(window.cells) + len(row) > MAX_CELLS or r - window.first_row >= 64 or \
                        len(set(window.xfs) | xfs) > MAX_XFS - 1:
                    window = FixtureWindow(book, sheet, r)
                    windows.append(window)
                for cell in row:
                    window.xf(sheet.cell_xf_index(cell[0], cell[1]))
                    window.cells.append(cell)
                    if cell[2] == xlrd.XL_CELL_TEXT and len(window.strings) < MAX_STRINGS:
                        window.strings[(cell[0], cell[1])] = len(window.strings)
            windows = [w for w in windows if w.cells][:limit_per_sheet]
            for k, w in enumerate(windows):
                # Pivot views in the window's rows, moved with it.
                w.pivots = [((a[0] - w.first_row, a[1] - w.first_row, a[2], a[3]), d - w.first_row)
                            for a, d in pivots.get(number, []) if a[0] >= w.first_row][:2]
                # Batched and direct borders by turns.
                flags = (2 if sheet.show_grid_lines else 0) | (1 if len(out) % 2 == 0 else 0)
                out["fixture_%s_%s_%d" % (name, sheet.name.lower(), k + 1)] = w.encode(flags)
    return out


def main(directory):
    os.makedirs(directory, exist_ok=True)
    SEEDS.update(fixture_models())
    for name, data in SEEDS.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds"))
