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
for name in ("paint", "cells", "pages", "charts", "drawings", "default_password", "globals_biff5", "huge",
             "shapes", "controls", "pictures", "textboxes", "print_breaks", "print_area", "blank_blocks",
             "print_titles_columns", "header_footer_first_own"):
    with open(os.path.join(FIXTURES, name + ".xls"), "rb") as f:
        data = f.read()
    save(name, data)
    for option in (0, 2, 4, 7):
        save("%s_opt%d" % (name, option), bytes([option]) + data)


# Hostile shapes, rewritten in place (same size) in the shapes fixture's
# workbook stream: the free-form's vertices array claiming 65,535 points
# over its few bytes, and its vertices turned into a fill-picture name of a
# pattern fill.
def free_form_properties(stream):
    """Offsets of the OPT entries and complex data of the shape with vertices."""
    at = 0
    while True:
        at = stream.find(b"\x0b\xf0", at + 1)
        if at < 2:
            return None
        head = stream[at - 2] | stream[at - 1] << 8
        if head & 0xF != 3:
            continue
        count = head >> 4
        entries = at + 6
        ids = [stream[entries + 6 * i] | stream[entries + 6 * i + 1] << 8 for i in range(count)]
        if 0xC145 in ids:
            return entries, ids


def hostile_shapes():
    sys.path.insert(0, "/usr/lib/python3/dist-packages")
    import olefile
    path = os.path.join(FIXTURES, "shapes.xls")
    for label in ("vertices_claim_more", "fill_name_any_length"):
        with open(path, "rb") as f:
            data = bytearray(f.read())
        ole = olefile.OleFileIO(bytes(data))
        stream = bytearray(ole.openstream("Workbook").read())
        found = free_form_properties(stream)
        if not found:
            continue
        entries, ids = found
        complex_at = entries + 6 * len(ids)
        for i, pid in enumerate(ids):
            if pid == 0xC145:
                break
            if pid & 0x8000:
                complex_at += int.from_bytes(stream[entries + 6 * i + 2:entries + 6 * i + 6], "little")
        if label == "vertices_claim_more":
            stream[complex_at:complex_at + 4] = b"\xff\xff\xff\xff"
        else:
            for i, pid in enumerate(ids):
                e = entries + 6 * i
                if pid == 0x0144:  # a plain entry becomes fillType pattern
                    stream[e:e + 6] = (384).to_bytes(2, "little") + (1).to_bytes(4, "little")
                if pid == 0xC145:  # the vertices become the fill picture's name
                    stream[e:e + 2] = (391 | 0x8000).to_bytes(2, "little")
        ole = olefile.OleFileIO(bytes(data), write_mode=True)
        ole.write_stream("Workbook", bytes(stream))
        ole.fp.seek(0)
        save("shapes_" + label, ole.fp.read())


hostile_shapes()
