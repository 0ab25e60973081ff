#!/usr/bin/python3
"""Prints what python3-xlrd (formatting_info=True) reads of a workbook's
globals, one fact per line, in the form the globals test prints ours.

usage: xlrd_globals.py WORKBOOK OUTPUT
"""
import sys

import xlrd


def esc(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")


def rgb(book, index):
    colour = book.colour_map.get(index)
    if colour is None:  # system colours: white for backgrounds, else black
        return "ffffff" if index in (0x41, 0x4E) else "000000"
    return "%02x%02x%02x" % colour


# The model's documented mappings: line styles to line kinds (hair drawn
# dotted, dash-dot-dot as dash-dot), fill patterns to kinds and hatches, the
# greys as a solid mix, and justified text always wrapped.
LINE_KIND = [5, 0, 0, 1, 2, 0, 0, 2, 1, 3, 3, 3, 3, 3]
FILL_KIND = [1, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2]
HATCH = [0, 0, 0, 0, 0, 0, 1, 2, 3, 5, 5, 0, 1, 2, 3, 4, 5, 2, 1]
GREY = {2: 50, 3: 75, 4: 25}


def line_kind(style):
    return LINE_KIND[style] if style < 14 else 5


def mix(fore, back, percent):
    a, b = bytes.fromhex(fore), bytes.fromhex(back)
    return "".join("%02x" % ((x * percent + y * (100 - percent) + 50) // 100) for x, y in zip(a, b))


book = xlrd.open_workbook(sys.argv[1], formatting_info=True, on_demand=True)
lines = []
for i, sheet in enumerate(book._sheet_names):
    lines.append("sheet %d %s %d" % (i, esc(sheet), book._sheet_visibility[i]))
fonts = [f for k, f in enumerate(book.font_list) if k != 4 or f.name != "Dummy Font"]
for i, f in enumerate(fonts):
    lines.append("font %d %d %d %d %d %s %s" % (i, f.height, f.weight, f.italic, f.underline_type,
                                                rgb(book, f.colour_index), esc(f.name)))
for i, x in enumerate(book.xf_list):
    b = x.border
    lines.append("xf %d font %d format %d align %d %d wrap %d rot %d indent %d shrink %d" % (
        i, x.font_index, x.format_key, x.alignment.hor_align, x.alignment.vert_align,
        1 if x.alignment.text_wrapped or x.alignment.hor_align == 5 or x.alignment.vert_align == 3 else 0,
        x.alignment.rotation, x.alignment.indent_level, x.alignment.shrink_to_fit))
    lines.append("xf %d lines %d %d %d %d %d colours %s %s %s %s %s" % (
        i, line_kind(b.left_line_style), line_kind(b.right_line_style), line_kind(b.top_line_style),
        line_kind(b.bottom_line_style), line_kind(b.diag_line_style),
        rgb(book, b.left_colour_index), rgb(book, b.right_colour_index), rgb(book, b.top_colour_index),
        rgb(book, b.bottom_colour_index), rgb(book, b.diag_colour_index)))
    pattern = x.background.fill_pattern if x.background.fill_pattern <= 18 else 0
    fore = rgb(book, x.background.pattern_colour_index)
    back = rgb(book, x.background.background_colour_index)
    if pattern in GREY:
        fore = mix(fore, back, GREY[pattern])
    kind = 0 if 1 <= pattern <= 4 else FILL_KIND[pattern]
    lines.append("xf %d fill %d %d %s %s" % (i, kind, HATCH[pattern], fore, back))
for f in book.format_list:
    lines.append("format %d %s" % (f.format_key, esc(f.format_str)))
for i in range(8, 64):
    lines.append("palette %d %s" % (i, rgb(book, i)))
for n in book.name_obj_list:
    area = ""
    if n.result is not None and n.result.value:
        c = n.result.value[0].coords
        area = " rows %d-%d cols %d-%d" % (c[2], c[3] - 1, c[4], c[5] - 1)
    lines.append("name %s scope %d%s" % (esc(n.name), n.scope, area))
runs = book._rich_text_runlist_map
for i, text in enumerate(book._sharedstrings):
    lines.append("sst %d %s%s" % (i, esc(text), "".join(" %d:%d" % r for r in runs.get(i, []))))
with open(sys.argv[2], "w", encoding="utf-8") as out:
    out.write("\n".join(lines) + "\n")
