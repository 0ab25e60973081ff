#!/usr/bin/python3
"""Writes the seeds of fuzz_doc_table: the unit tables' rows in the target's
byte layout (see FuzzDocTable.cpp): header, paragraphs, characters, rows."""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")


def header(options, chars, paras, bottom, y, rows, cancel_after=0):
    return struct.pack("<BBHBBBB", options, cancel_after, chars, paras, bottom // 4, y // 2, rows)


def para(before=0, after=0, style=0, contextual=0, justification=0):
    return struct.pack("<hhBB", before, after, style, contextual | justification << 1)


def char(height=20, line_end=0, para_start=0, nested=0, suppressed=0, space=0, row_start=0, kind=0, depth=1):
    flags = line_end | para_start << 1 | nested << 2 | suppressed << 3 | space << 4 | row_start << 5
    return struct.pack("<BBBB", height, flags, kind, depth)


def line(height=20, n=3, depth=1, end_kind=0, starts=0):
    out = b""
    for i in range(n):
        out += char(height, line_end=int(i == n - 1), para_start=int(starts and i == 0),
                    kind=end_kind if i == n - 1 else 0, depth=depth)
    return out


def cell(first, end, height, flags=0, merge=0, shaded=0, width=1440, style=1, mask=0, edge=0):
    return struct.pack("<hhHHBBHBBh", first, end, height, flags, merge, shaded, width, style, mask, edge)


def row(at, level, cells, rule=0, computed=20, last=0, previous=0, first_row=1, last_row=1, rtl=0,
        jc=0, h_anchor=0, v_anchor=0, h_pos=0, v_pos=0, top=(1, 2), bottom=(1, 2), left_offset=0,
        first_cell=0, table_style=1, margin=0):
    flags = first_row | last_row << 1 | rtl << 2
    out = struct.pack("<HBBiHHhBBBBhhBBBBhBBH", at, level, len(cells), rule, computed, last, previous, flags, jc,
                      h_anchor, v_anchor, h_pos, v_pos, top[0], top[1], bottom[0], bottom[1], left_offset,
                      first_cell, table_style, margin)
    return out + b"".join(cells)


CELL_MARK, INNER_END, PARA_MARK = 3, 4, 9
seeds = {}

# Whole lines kept, the fitting cell left alone, a continuation planted.
body = line() + line() + line(end_kind=CELL_MARK) + line(end_kind=CELL_MARK) + char(kind=CELL_MARK) + line(depth=0)
seeds["split"] = (header(0, 16, 1, 56, 10, 1) + para() + body +
                  row(0, 1, [cell(0, 9, 60), cell(9, 12, 20, edge=1440)], computed=60, last=12))

# The two space rules: 240 before after 120 after, collapsed and in full.
body = line(end_kind=PARA_MARK, starts=1) + line(starts=1) + line(30, end_kind=CELL_MARK) + char(kind=CELL_MARK)
for name, options in (("space_collapsed", 0), ("space_full", 4)):
    seeds[name] = (header(options, 10, 2, 80, 0, 1) + para(0, 120, 4) + para(240, 0, 4) + body +
                   row(0, 1, [cell(0, 9, 200)], computed=200, last=9))

# A vertical merge over three rows of 20, and links that point forwards.
body = b"".join(line(end_kind=CELL_MARK) + char(kind=CELL_MARK) for _ in range(3))
merge = [cell(0, 3, 20, flags=3 << 5, merge=3, shaded=1), cell(4, 7, 20, flags=1 << 5, merge=2),
         cell(8, 11, 20, flags=1 << 5, merge=1)]
seeds["merge"] = (header(0, 12, 1, 200, 0, 3) + para() + body +
                  row(0, 1, [merge[0]], last=3, first_row=1, last_row=0) +
                  row(4, 1, [merge[1]], last=7, previous=0, first_row=0, last_row=0) +
                  row(8, 1, [merge[2]], last=11, previous=4, first_row=0, last_row=1))
seeds["merge_links"] = (header(0, 12, 1, 30, 10, 3) + para() + body +
                        row(0, 1, [merge[1]], last=3, previous=8, first_row=0) +
                        row(4, 1, [merge[1]], last=7, previous=4, first_row=0, last_row=0) +
                        row(8, 1, [merge[2]], last=11, previous=99, first_row=0))

# A nested row of three lines in the outer cell, split with it.
body = line(depth=2) + line(depth=2) + line(depth=2, end_kind=CELL_MARK) + char(kind=INNER_END, depth=2)
body += line(end_kind=CELL_MARK) + char(kind=CELL_MARK)
nested_chars = bytearray(body)
nested_chars[1] |= 4 | 32  # the nested row's and the outer row's first character
seeds["nested"] = (header(0, 14, 1, 50, 0, 2) + para() + bytes(nested_chars) +
                   row(0, 1, [cell(0, 13, 80, width=2880)], computed=80, last=13, margin=96) +
                   row(0, 2, [cell(0, 9, 60, width=960)], computed=60, last=9, jc=1))
# The same row nested 255 deep, all levels at one character.
seeds["nested_deep"] = (header(0x10, 14, 1, 50, 0, 1) + para() + bytes(nested_chars) +
                        row(0, 1, [cell(0, 13, 80, width=2880)], computed=80, last=13))

# Lines taller than the page at the page's top: one kept per page.
body = line(30) + line(30) + line(30, end_kind=CELL_MARK) + line(end_kind=CELL_MARK) + char(kind=CELL_MARK)
seeds["taller_than_page"] = (header(0, 13, 1, 20, 0, 1) + para() + body +
                             row(0, 1, [cell(0, 9, 90), cell(9, 12, 20, edge=1440)], computed=90, last=12))

# Exact and at-least heights of 10^9, backwards and outside ranges, edges
# out of order, rotated and bottom-aligned cells, right to left, positioned.
body = line() * 6 + char(kind=CELL_MARK)
seeds["hostile"] = (header(0, 19, 1, 100, 4, 3) + para(-32768, 32767) + body +
                    row(0, 1, [cell(9, 2, 30), cell(-5, 400, 40, edge=-1440), cell(3, 18, 65535, flags=0xFFFF,
                                                                                  merge=3, edge=2880),
                               cell(6, 9, 20, flags=(1 << 2) | (2 << 7), edge=100)],
                        rule=-1000000000, computed=65535, last=18, previous=-7, rtl=1, jc=2, h_anchor=1,
                        v_anchor=3, h_pos=-4, v_pos=-200, first_cell=200) +
                    row(3, 1, [cell(3, 9, 20, flags=3 << 2)], rule=1000000000, last=9, previous=3,
                        v_anchor=1, h_pos=-16) +
                    row(6, 7, [cell(6, 12, 20)], last=12))

# A status callback that cancels at every cell, and after the second.
body = line(end_kind=CELL_MARK) * 3 + char(kind=CELL_MARK)
three = [cell(0, 3, 20), cell(3, 6, 20, edge=1440), cell(6, 9, 20, edge=2880)]
seeds["cancel_every_cell"] = header(1, 10, 1, 200, 0, 1) + para() + body + row(0, 1, three, last=9)
seeds["cancel_after_two"] = header(2, 10, 1, 200, 0, 1, 2) + para() + body + row(0, 1, three, last=9)

# Nine cells (more than a row record holds in itself) split at the bottom,
# and the same row copied 255 levels deep at its first character.
body = b"".join(line() + line() + line(end_kind=CELL_MARK) for _ in range(9)) + char(kind=CELL_MARK)
nine = [cell(9 * k, 9 * k + 9, 60, edge=1440 * k, width=1000) for k in range(9)]
seeds["many_cells"] = header(0, 82, 1, 56, 10, 1) + para() + body + row(0, 1, nine, computed=60, last=81)
seeds["many_cells_deep"] = header(0x10, 82, 1, 56, 10, 1) + para() + body + row(0, 1, nine, computed=60, last=81)

os.makedirs(here, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, name + ".bin"), "wb") as f:
        f.write(data)
