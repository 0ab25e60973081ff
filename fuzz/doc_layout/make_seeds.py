#!/usr/bin/env python3
"""Seeds of the layout target: synthetic stories (road 2) with hostile shapes,
and copies of the story target's document seeds (roads 0 and 1)."""
import os
import shutil
import struct

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "seeds")
os.makedirs(out, exist_ok=True)


def story(name, available, row_height, cells, chars):
    body = struct.pack("<hhB", available, row_height, cells)
    for ch, kind, width in chars:
        body += struct.pack("<HBb", ch, kind, width)
    with open(os.path.join(out, name), "wb") as f:
        f.write(b"\x02" + body)


text = [(ord(c), 13 if c == " " else 0, 10) for c in "lorem ipsum dolor sit amet " * 20]
story("plain_lines.bin", 600, 300, 3, text)
story("nested_fields_1000.bin", 600, 300, 1,
      [(0x13, 11, 0)] * 1000 + [(ord(c), 0, 10) for c in " PAGE "] + [(0x15, 11, 0)] * 1000)
story("unbalanced_fields.bin", 600, 300, 1, [(0x15, 11, 0)] * 50 + [(0x14, 11, 0)] * 50 + [(0x13, 11, 0)] * 50)
story("cells_255.bin", 600, -300, 255, [(7, 3, 5)] * 300)
story("negative_pitch.bin", -600, -32768, 4, text)
story("leader_tabs_tiny.bin", 600, 20, 2, [(9, 6, 0), (ord("a"), 0, 1)] * 200)
story("frame_wider_than_page.bin", 32767, 300, 63, text)
story("formcheckbox.bin", 600, 300, 1,
      [(0x13, 11, 0)] + [(ord(c), 0, 10) for c in " FORMCHECKBOX "] + [(1, 2, 12), (0x14, 11, 0), (0x15, 11, 0)])
# Wrapped shapes stacked at one place: each moves below all before it.
story("shapes_overlapping_chain.bin", 2400, 480, 1, ([(0x0502, 5, 0)] * 40 + text[:30]) * 50)
story("shapes_mixed_wraps.bin", 2400, 960, 1, [(0x0100 + k, 5, 0) for k in range(600)] + text)
# The longest table the input holds: 1,100 rows of a cell and its row mark.
story("table_rows_long.bin", 2400, -300, 2, [(ord("a"), 0, 10), (7, 3, 0), (ord("b"), 0, 10), (7, 3, 0)] * 1100)
for name in ("ccptext_2g.bin", "ccphdd_2g.bin", "dxatab_1.bin"):
    src = os.path.join(here, "..", "doc_stories", "seeds", name)
    if os.path.exists(src):
        shutil.copy(src, os.path.join(out, "story_" + name))
