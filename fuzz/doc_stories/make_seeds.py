#!/usr/bin/python3
"""Writes the seeds from the story fixture of
scripts/fixtures/make_doc_structure_fixtures.py (its stories/ folder: word.bin,
table.bin, data.bin, stories.doc): the whole DOC, the three streams as they
are, and copies with story lengths of 2^31, lfoMac of 2^31 and clfolvl of
255, cLst 32767, a level's rgbxchNums position past its number text, a level
character above 8, iStartAt 2^31-1 in roman numerals, text boxes naming one
shape, ccolM1 of 100, dxaTab of 1 and -720, a zero and a negative text
width, and a huge PAPX whose length runs past the Data stream.

usage: make_seeds.py STORIES_FOLDER"""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
folder = sys.argv[1]
word = open(os.path.join(folder, "word.bin"), "rb").read()
table = open(os.path.join(folder, "table.bin"), "rb").read()
data = open(os.path.join(folder, "data.bin"), "rb").read()
csw = struct.unpack_from("<H", word, 32)[0]
lw = 34 + 2 * csw
cslw = struct.unpack_from("<H", word, lw)[0]
pairs = lw + 2 + 4 * cslw + 2


def pair(i):
    return struct.unpack_from("<II", word, pairs + 8 * i)


def seed(name, w, t, d=data):
    with open(os.path.join(here, "seeds", name + ".bin"), "wb") as f:
        f.write(b"\x01" + struct.pack("<I", len(w)) + w + struct.pack("<I", len(t)) + t + d)


def patched(b, at, fmt, value):
    b = bytearray(b)
    struct.pack_into(fmt, b, at, value)
    return bytes(b)


def levels():
    """Offsets of each LVL of PlfLst in the table stream."""
    fc, lcb = pair(73)
    count = struct.unpack_from("<h", table, fc)[0]
    lstfs = [fc + 2 + 28 * i for i in range(count)]
    head = 2 + 28 * count
    at = fc + head if lcb > 10 * head else fc + lcb
    out = []
    for lst in lstfs:
        for _ in range(1 if table[lst + 26] & 1 else 9):
            out.append(at)
            papx, chpx = table[at + 25], table[at + 24]
            cch = struct.unpack_from("<H", table, at + 28 + papx + chpx)[0]
            at += 28 + papx + chpx + 2 + 2 * cch
    return out


def sepx_sprm(code):
    """Offsets in the WordDocument stream of each SEPX operand of the sprm."""
    fc, lcb = pair(6)
    n = (lcb - 4) // 16
    out = []
    for i in range(n):
        fcsepx = struct.unpack_from("<I", table, fc + 4 * (n + 1) + 12 * i + 2)[0]
        if fcsepx == 0xFFFFFFFF:
            continue
        cb = struct.unpack_from("<H", word, fcsepx)[0]
        at, end = fcsepx + 2, fcsepx + 2 + cb
        while at + 2 <= end:
            sprm = struct.unpack_from("<H", word, at)[0]
            size = {0: 1, 1: 1, 2: 2, 3: 4, 4: 2, 5: 2, 7: 3}.get(sprm >> 13)
            if size is None:
                size = word[at + 2] + 1
            if sprm == code:
                out.append(at + 2)
            at += 2 + size
    return out


os.makedirs(os.path.join(here, "seeds"), exist_ok=True)
with open(os.path.join(here, "seeds", "stories_doc.bin"), "wb") as f:
    f.write(b"\x00" + open(os.path.join(folder, "stories.doc"), "rb").read())
seed("stories", word, table)
for name, k in (("ccptext_2g", 3), ("ccpftn_2g", 4), ("ccphdd_2g", 5), ("ccptxbx_2g", 9)):
    seed(name, patched(word, lw + 2 + 4 * k, "<i", 0x7FFFFFFF), table)
fc_lfo, _ = pair(74)
seed("lfomac_2g", word, patched(table, fc_lfo, "<i", 0x7FFFFFFF))
seed("clfolvl_255", word, patched(table, fc_lfo + 4 + 12, "<B", 255))
seed("clst_32767", word, patched(table, pair(73)[0], "<h", 32767))
lvl = levels()
seed("rgbxchnums_past_text", word, patched(table, lvl[0] + 6, "<B", 200))
cch = struct.unpack_from("<H", table, lvl[1] + 28 + table[lvl[1] + 25] + table[lvl[1] + 24])[0]
if cch:
    seed("level_char_above_8", word, patched(table, lvl[1] + 28 + table[lvl[1] + 25] + table[lvl[1] + 24] + 2, "<H", 40))
roman = patched(patched(table, lvl[0], "<i", 0x7FFFFFFF), lvl[0] + 4, "<B", 1)
seed("istartat_max_roman", word, roman)
fc_tx, lcb_tx = pair(56)
if lcb_tx >= 30:
    n = (lcb_tx - 4) // 26
    t = table
    for i in range(n):
        t = patched(t, fc_tx + 4 * (n + 1) + 22 * i + 14, "<i", 1)
    seed("textboxes_one_shape", word, t)
for at in sepx_sprm(0x500B)[:1]:
    seed("ccolm1_100", patched(word, at, "<h", 100), table)
fc_dop, _ = pair(31)
seed("dxatab_1", word, patched(table, fc_dop + 10, "<h", 1))
seed("dxatab_minus720", word, patched(table, fc_dop + 10, "<h", -720))
for at in sepx_sprm(0xB01F)[:1]:
    seed("xapage_0", patched(word, at, "<h", 0), table)
for at in sepx_sprm(0xB021)[:1]:
    seed("dxaleft_negative_width", patched(word, at, "<h", 30000), table)
# The first PAPX grpprl of at least six bytes becomes sprmPHugePapx at offset 0 of a Data stream too short.
fc_bte, lcb_bte = pair(13)
n = (lcb_bte - 4) // 8
for k in range(n):
    pn = struct.unpack_from("<I", table, fc_bte + 4 * (n + 1) + 4 * k)[0] & 0x3FFFFF
    page = pn * 512
    cpara = word[page + 511]
    done = False
    for j in range(cpara):
        o = 2 * word[page + 4 * (cpara + 1) + 13 * j]
        if o == 0:
            continue
        cb = word[page + o]
        size = 2 * cb - 1 if cb else 2 * word[page + o + 1]
        start = page + o + (1 if cb else 2)
        if size >= 8:
            w = bytearray(word)
            w[start + 2:start + 8] = b"\x46\x66" + struct.pack("<I", 0)
            seed("huge_papx_past_data", bytes(w), table, struct.pack("<H", 0xFFFF) + b"\x01\x02")
            done = True
            break
    if done:
        break
