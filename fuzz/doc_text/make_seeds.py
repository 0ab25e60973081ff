#!/usr/bin/python3
"""Writes the seeds: stories of the text unit tables' cases (page numbers,
DATE pictures, formulas, hyperlinks, FORMTEXT, nested fields, scaled and
spaced runs, list labels, frames) and the edge cases of bad input, in the
byte layout DocTextFuzzer.cpp reads."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def u8(v): return struct.pack("<B", v & 0xFF)
def u16(v): return struct.pack("<H", v & 0xFFFF)
def i32(v): return struct.pack("<I", v & 0xFFFFFFFF)


def story(text, kinds=None, fields=None, flags=0, runs=None, paras=None, frame=None, label=None,
          face="Liberation Sans", formula="", page=1, page_format=0, restart=0, start=1, wrap=200, width=10):
    runs = runs or [(24, 100, 0, 0, 0xFF000000)]
    paras = paras or [(0, 0, 0, 0, 0, 0)]
    frame = frame or (0, 0, 0, 1, 0, 0, 0, 0)
    label = label or (0, [1] * 9, [1] + [0] * 8, 0, 0, [0] * 9, "\x00.")
    kinds = kinds or {}
    fields = fields or {}
    out = bytearray()
    out += u8(flags | restart << 6) + u16(len(text)) + u8(len(runs) - 1) + u8(len(paras) - 1)
    out += u16(5)  # page count
    out += u16(1440) + u16(1440) + u16(1440) + u16(12240)  # margins, page width
    out += u16(start) + u8(page_format) + i32(1)
    out += i32(page) + u16(wrap) + u16(wrap) + u8(2) + u16(120)
    face16 = face.encode("utf-16-le")
    out += u8(len(face16) // 2) + face16 + u8(0)
    for size, scale, spacing, f, colour in runs:
        out += u16(size) + u16(scale) + u16(spacing) + u8(f) + i32(colour)
    for just, rtl, before, after, ctx, rule in paras:
        out += u8(just) + u8(rtl) + u16(before) + u16(after) + u8(ctx) + u8(rule)
    fw, fh, ha, ph, pv, dxa, dya, wr = frame
    out += u16(fw) + u16(fh) + u8(ha) + u8(ph) + u8(pv) + u16(dxa) + u16(dya) + u8(wr)
    nfc, numbers, places, align, formats_set, formats, level = label
    out += u8(nfc) + b"".join(i32(n) for n in numbers) + bytes(places) + u8(align) + u8(formats_set)
    out += bytes(formats)
    level16 = level.encode("utf-16-le")
    out += u16(len(level16) // 2) + level16
    for i, ch in enumerate(text):
        out += u16(ord(ch)) + u8(kinds.get(i, 0)) + u8(0)
        if ch == "\x13":
            out += u8(fields.get(i, 0))
        out += u8(width)
    out += formula.encode("utf-16-le")
    return bytes(out)


seeds = {
    "plain": story("Hello world\r"),
    "page_restart": story("\x13 PAGE \x14" "1\x15", fields={0: 33}, restart=1, start=5, page=9),
    "page_dashed": story("\x13 PAGE \x14" "1\x15", fields={0: 33}, page_format=57),
    "page_roman": story("\x13 PAGE \x14" "1\x15", fields={0: 33}, page_format=2, page=7),
    "page_letters": story("\x13 PAGE \x14" "1\x15", fields={0: 33}, page_format=4, page=7),
    "numpages": story("\x13 NUMPAGES \x14" "1\x15", fields={0: 26}),
    "date_picture": story("\x13 DATE \\@ \"dddd, MMMM d, yyyy\" \x14x\x15", fields={0: 31}),
    "date_ampm": story("\x13 DATE \\@ \"h:mm am/pm\" \x14x\x15", fields={0: 31}),
    "date_percent": story("\x13 DATE \\@ \"%n%s%d%%\" \x14x\x15", fields={0: 31}),
    "formula_sum": story("\x13 = 2 + 3 \x14" "9\x15", fields={0: 32}, formula=" 2 + 3 \\# \"0.00\""),
    "formula_big": story("\x13 = \x14" "9\x15", fields={0: 32}, formula="10000000000*-3"),
    "formula_long": story("\x13 = \x14" "9\x15", fields={0: 32}, formula="1+" * 50000 + "1"),
    "hyperlink": story("\x13 HYPERLINK \"HTTP://EXAMPLE.COM\" \x14site\x15", fields={0: 88}),
    "hyperlink_long": story("\x13 HYPERLINK \"http://" + "a" * 1500 + "\" \x14site\x15", fields={0: 88}),
    "formtext": story("\x13 FORMTEXT \x14value\x15", fields={0: 70}),
    "docvariable": story("\x13 DOCVARIABLE v \x14secret\x15after", fields={0: 64}),
    "checkbox": story("\x13 FORMCHECKBOX \x15", fields={0: 71}),
    "nested": story("\x13 IF \x13 REF a \x14" "1\x15 = 1 \x14yes\x15", fields={0: 7, 5: 0}),
    "unbalanced": story("\x13\x13\x13 REF \x14\x14\x15 x \x13\x14", fields={0: 0, 1: 32, 2: 88}, formula="1/0"),
    "scale_zero": story("scaled text", runs=[(24, 0, 0, 0, 0xFF000000)]),
    "scale_max": story("scaled text", runs=[(24, 65535, 0, 0, 0xFF000000)]),
    "size_zero": story("tiny", runs=[(0, 100, 0, 0, 0xFF000000)]),
    "size_max": story("huge", runs=[(65535, 100, 0, 0, 0xFF000000)]),
    "spaced_shaded": story("spaced", runs=[(24, 150, 40, 0x60, 0x01FFFFFF)], flags=0x04),
    "rtl": story("abc", paras=[(1, 1, 0, 0, 0, 1)], flags=0x02),
    "justified": story("a b c d", runs=[(24, 100, 0, 0x80, 0xFF000000)], paras=[(3, 0, 0, 0, 0, 0)]),
    "text_output": story("items\x13 PAGE \x14" "1\x15", fields={5: 33}, flags=0x01),
    "east_asian": story("\u4e2d\u6587\u200d"),
    "label_12": story("Item\r", label=(0, [12] + [0] * 8, [1] + [0] * 8, 0, 0, [0] * 9, "\x00.")),
    "label_centred": story("Item\r", label=(0, [7] + [0] * 8, [1] + [0] * 8, 1, 0, [0] * 9, "\x00.")),
    "label_mixed": story("Item\r", label=(4, [1, 1] + [0] * 7, [1, 3] + [0] * 7, 0, 1, [0, 4] + [0] * 7, "\x00.\x01")),
    "label_negative": story("Item\r", label=(3, [-1] + [0] * 8, [1] + [0] * 8, 2, 0, [0] * 9, "\x00")),
    "label_zero": story("Item\r", label=(1, [0] + [0] * 8, [1] + [0] * 8, 0, 0, [0] * 9, "\x00")),
    "label_10000": story("Item\r", label=(0, [10000] + [0] * 8, [1] + [0] * 8, 1, 0, [0] * 9, "\x00")),
    "label_max": story("Item\r", label=(3, [2**31 - 1] + [0] * 8, [1] + [0] * 8, 1, 0, [0] * 9, "\x00")),
    "label_roman_max": story("Item\r", label=(1, [2**31 - 1] + [0] * 8, [1] + [0] * 8, 0, 0, [0] * 9, "\x00")),
    "label_long": story("Item\r", label=(0, [5] * 9, [1, 200, 255, 255, 3, 0, 0, 0, 0], 0, 0, [0] * 9, "%" * 1000)),
    "bullet_symbol": story("Item\r", face="Symbol", label=(23, [0] * 9, [0] * 9, 0, 0, [0] * 9, "\uf0b7")),
    "bullet_wingdings": story("Item\r", face="Wingdings", label=(23, [0] * 9, [0] * 9, 0, 0, [0] * 9, "\uf0a7\u00d8")),
    "frame_page": story("framed\r", frame=(1440, 0, 0, 2, 0, 0, 0, 0)),
    "frame_wide": story("framed paragraph text\r", frame=(-1, 480, 1, 0, 2, 0, 240, 0)),
    "frame_auto_page": story("\x13 PAGE \x14" "1\x15", fields={0: 33}, frame=(0, 0, 0, 1, 0, 0, 0, 0)),
    "face_long": story("text", face="\u00e9" * 40),
    "empty": story(""),
}

os.makedirs(os.path.join(here, "seeds"), exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, "seeds", name + ".bin"), "wb") as f:
        f.write(data)
