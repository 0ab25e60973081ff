#!/usr/bin/python3
"""Builds the two fixed templates of the PPT writer and writes them out as
C++ arrays: the Environment (fonts Arial and Calibri, the text style
defaults, the master style of the "other" text) of 304 bytes and the main
master (slide atom, colour schemes, text master styles, the drawing with
its five placeholders and background, the colour scheme) of 4412 bytes.

The records are composed here field by field; where a record must reach an
exact size, optional style fields or shape properties are added until it
does, so every byte stays a meaningful field.

usage: make_ppt_save_templates.py OUT.cpp
"""
import struct
import sys


def rec(ver, inst, rtype, data):
    return struct.pack("<HHI", (inst << 4) | ver, rtype, len(data)) + data


def cont(rtype, children, inst=0):
    return rec(0xF, inst, rtype, b"".join(children))


def u16(v):
    return struct.pack("<H", v)


def i16(v):
    return struct.pack("<h", v)


def u32(v):
    return struct.pack("<I", v)


# ---- Text styles ----------------------------------------------------------
# Paragraph fields in file order: (mask bit, value bytes).
PF_ORDER = [
    ("bullet", 0x0000000F), ("char", 1 << 7), ("font", 1 << 4), ("size", 1 << 6), ("color", 1 << 5),
    ("align", 1 << 11), ("line", 1 << 12), ("before", 1 << 13), ("after", 1 << 14), ("left", 1 << 8),
    ("indent", 1 << 10), ("tab", 1 << 15), ("fontalign", 1 << 16), ("wrap", 7 << 17), ("dir", 1 << 21),
]
PF_SIZE = {"color": 4}
CF_ORDER = [("style", 0xFFFF), ("font", 1 << 16), ("ea", 1 << 21), ("ansi", 1 << 22), ("symbol", 1 << 23),
            ("size", 1 << 17), ("color", 1 << 18), ("pos", 1 << 19)]
CF_SIZE = {"color": 4}


def pf(fields):
    mask = 0
    body = b""
    for name, bits in PF_ORDER:
        if name in fields:
            v = fields[name]
            if name == "bullet":
                mask |= 0x0000000F
            else:
                mask |= bits
            body += (u32(v) if PF_SIZE.get(name) == 4 else struct.pack("<H", v & 0xFFFF))
    return u32(mask) + body


def cf(fields):
    mask = 0
    body = b""
    for name, bits in CF_ORDER:
        if name in fields:
            v = fields[name]
            if name == "style":
                mask |= v & 0xFFFF  # the style bits given are the ones set
                body += u16(v & 0xFFFF)
            else:
                mask |= bits
                body += u32(v) if CF_SIZE.get(name) == 4 else struct.pack("<H", v & 0xFFFF)
    if "style" in fields and fields["style"] == 0:
        mask |= 0x0001  # bold known, off
    return u32(mask) + body


# Optional paragraph fields added, in this order, to reach a size.
FILL = [("pf", "color", 0xFE000000), ("cf", "color", 0x01000000), ("cf", "style", 0), ("pf", "line", 100), ("pf", "before", 20), ("pf", "after", 0), ("pf", "tab", 576), ("pf", "fontalign", 0),
        ("pf", "wrap", 0), ("pf", "dir", 0), ("pf", "align", 0), ("pf", "left", 0), ("pf", "indent", 0),
        ("cf", "font", 0), ("cf", "size", 18), ("cf", "pos", 0), ("cf", "ansi", 0), ("cf", "ea", 0),
        ("cf", "symbol", 0), ("pf", "bullet", 0), ("pf", "char", 0x2022), ("pf", "font", 0), ("pf", "size", 100)]


def level(base_pf, base_cf, level_no=None):
    return (u16(level_no) if level_no is not None else b"") + pf(base_pf) + cf(base_cf)


def master_style(inst, levels, target):
    """A TextMasterStyleAtom of exactly target bytes of data."""
    levels = [(dict(p), dict(c)) for p, c in levels]
    turn = 0
    while True:
        body = u16(len(levels))
        for i, (p, c) in enumerate(levels):
            body += level(p, c, i if inst >= 5 else None)
        if len(body) == target:
            return rec(0, inst, 4003, body)
        if len(body) > target:
            raise SystemExit("master style %d: %d bytes, more than %d" % (inst, len(body), target))
        # One more two-byte field, on the levels in turn.
        for k in range(len(levels)):
            p, c = levels[(turn + k) % len(levels)]
            room = target - len(body)
            free = [(kind, name, v) for kind, name, v in FILL if name not in (p if kind == "pf" else c)
                    and (4 if name == "color" else 2) <= room]
            if free:
                kind, name, v = free[0]
                (p if kind == "pf" else c)[name] = v
                turn += k + 1
                break
        else:
            raise SystemExit("master style %d cannot reach %d bytes" % (inst, target))


def outline_levels(size0, bullet):
    out = []
    for n in range(5):
        p = {"align": 0, "left": 216 * n + (216 if bullet else 0), "indent": 216 * n}
        if bullet:
            p.update({"bullet": 1 if n or bullet else 0, "char": 0x2022, "font": 0, "size": 100})
        c = {"style": 0, "font": 0, "size": max(size0 - 4 * n, 10), "color": 0x01000000}
        if n:
            c = {"size": max(size0 - 4 * n, 10)}
        out.append((p, c))
    return out


def plain_levels():
    out = []
    for n in range(5):
        p = {"align": 0, "left": 0 if n == 0 else 288 * n, "indent": 0}
        c = {"style": 0, "font": 0, "size": 18, "color": 0x01000000} if n == 0 else {"size": 18}
        out.append((p, c))
    return out


# ---- Environment (304 bytes) ---------------------------------------------
def font_entity(inst, face, pitch):
    name = face.encode("utf-16-le").ljust(64, b"\0")
    return rec(0, inst, 4023, name + bytes([0, 0, 0x04, pitch]))


def environment():
    fonts = cont(2005, [font_entity(0, "Arial", 0x00), font_entity(1, "Calibri", 0x22)])
    txsi = rec(0, 0, 4009, u32(7) + u16(2) + u16(0x0409) + u16(0))
    other = master_style(4, plain_levels(), 110)
    env = cont(1010, [fonts, txsi, other])
    assert len(env) == 304, len(env)
    return env


# ---- Main master (4412 bytes) --------------------------------------------
def colours(*rgb):
    return b"".join(bytes([r, g, b, 0]) for r, g, b in rgb)


SCHEME_MASTER = [(0xFF, 0xFF, 0xFF), (0, 0, 0), (0x80, 0x80, 0x80), (0, 0, 0), (0x00, 0xCC, 0x99),
                 (0x33, 0x33, 0xCC), (0xCC, 0xCC, 0xFF), (0xB2, 0xB2, 0xB2)]
SCHEME_LIST = [
    SCHEME_MASTER,
    [(0xFF, 0xFF, 0xFF), (0, 0, 0), (0x80, 0x80, 0x80), (0, 0, 0), (0xBB, 0xE0, 0xE3), (0x33, 0x33, 0x99),
     (0x00, 0x99, 0x99), (0x99, 0xCC, 0x00)],
    [(0xFF, 0xFF, 0xFF), (0, 0, 0), (0x96, 0x96, 0x96), (0, 0, 0), (0xFB, 0xDF, 0x53), (0xFF, 0x99, 0x66),
     (0xCC, 0x33, 0x00), (0x99, 0x66, 0x00)],
    [(0xFF, 0xFF, 0xCC), (0, 0, 0), (0x66, 0x66, 0x33), (0, 0, 0), (0xFF, 0xFF, 0x99), (0x99, 0xCC, 0x00),
     (0xCC, 0x66, 0x00), (0x99, 0x99, 0x00)],
    [(0xFF, 0xFF, 0xFF), (0, 0, 0), (0x80, 0x80, 0x80), (0, 0, 0), (0xC0, 0xC0, 0xC0), (0x66, 0x99, 0xFF),
     (0x33, 0x33, 0xCC), (0x00, 0x99, 0xFF)],
    [(0x33, 0x66, 0x99), (0xFF, 0xFF, 0xFF), (0x33, 0xCC, 0xCC), (0xFF, 0xFF, 0x99), (0x33, 0x66, 0x99),
     (0x00, 0x99, 0x66), (0xCC, 0xCC, 0xFF), (0x66, 0x66, 0xCC)],
    [(0, 0, 0), (0xFF, 0xFF, 0xFF), (0x80, 0x80, 0x80), (0xFF, 0xFF, 0xFF), (0x29, 0x52, 0x7A),
     (0x5F, 0x8E, 0xBA), (0x33, 0x66, 0x99), (0xB2, 0xB2, 0xB2)],
]


def scheme(inst, rgb):
    return rec(0, inst, 2032, colours(*rgb))


def fopt(props):
    """props: (id, value) pairs; simple properties only."""
    data = b"".join(struct.pack("<HI", pid, val) for pid, val in props)
    return rec(3, len(props), 0xF00B, data)


def fsp(shape_type, spid, flags):
    return rec(2, shape_type, 0xF00A, u32(spid) + u32(flags))


def anchor(top, left, right, bottom):
    return rec(0, 0, 0xF010, i16(top) + i16(left) + i16(right) + i16(bottom))


# Placeholder shape properties: text frame, no fill, no line, no shadow.
PH_BASE = [(0x0080, 0), (0x00BF, 0x00020002), (0x01BF, 0x00100000), (0x01FF, 0x00080000), (0x023F, 0x00020000)]
PH_FILL = [(0x0081, 91440), (0x0082, 45720), (0x0083, 91440), (0x0084, 45720), (0x0085, 0), (0x0087, 1),
           (0x0181, 0x08000000), (0x0183, 0x08000000), (0x01C0, 0x08000001), (0x0201, 0x08000002),
           (0x033F, 0x00080008)]

PLACEHOLDERS = [
    # spid, placeholder type, text type, text, meta atom (type) or None, anchor (top, left, right, bottom)
    (0x401, 1, 0, "Click to edit the title text format", None, (144, 288, 5472, 1008)),
    (0x402, 2, 1, "Click to edit the outline text format\rSecond Outline Level\rThird Outline Level\r"
     "Fourth Outline Level\rFifth Outline Level\rSixth Outline Level\rSeventh Outline Level", None,
     (1152, 288, 5472, 3888)),
    (0x403, 7, 4, "*", 4088, (3936, 288, 1632, 4176)),
    (0x404, 9, 4, "*", 4090, (3936, 1968, 3792, 4176)),
    (0x405, 8, 4, "*", 4056, (3936, 4128, 5472, 4176)),
]


def text_box(text_type, text, meta, para_runs, char_run):
    chars = text.encode("utf-16-le")
    paras = text.split("\r")
    runs = b""
    for n, para in enumerate(paras):
        count = len(para) + 1  # with its paragraph end (the last one the text's end)
        runs += u32(count) + u16(min(n, 4) if text_type == 1 else 0) + pf(para_runs[n])
    runs += u32(len(text) + 1) + cf(char_run)
    parts = [rec(0, 0, 3999, u32(text_type)), rec(0, 0, 4000, chars), rec(0, 0, 4001, runs)]
    if meta:
        parts.append(rec(0, 0, meta, u32(0)))
    return cont(0xF00D, parts)


def placeholder(index, spid, ph_type, text_type, text, meta, box, n_fill, para_runs, char_run):
    props = PH_BASE + PH_FILL[:n_fill]
    props.sort()
    ph_atom = rec(0, 0, 3011, u32(index) + bytes([ph_type, 0]) + u16(0))
    return cont(0xF004, [fsp(1, spid, 0xA00), fopt(props), anchor(*box), cont(0xF011, [ph_atom]),
                         text_box(text_type, text, meta, para_runs, char_run)])


def master_drawing(target):
    group = cont(0xF004, [rec(1, 0, 0xF009, u32(0) * 4), fsp(0, 0x400, 5)])
    background = cont(0xF004, [fsp(1, 0x406, 0xC00), fopt([
        (0x0181, 0x08000000), (0x0183, 0x08000005), (0x0193, 0x008B9F8E), (0x0194, 0x0068BDDE),
        (0x01BF, 0x00120012), (0x01C0, 0x08000001), (0x01FF, 0x00080000), (0x0304, 9), (0x033F, 0x00010001)])])
    fills = [0] * len(PLACEHOLDERS)
    runs = [([{} for _ in ph[3].split("\r")], {}) for ph in PLACEHOLDERS]

    def build():
        shapes = [placeholder(i, *ph, n_fill=fills[i], para_runs=runs[i][0], char_run=runs[i][1])
                  for i, ph in enumerate(PLACEHOLDERS)]
        dg = cont(0xF002, [rec(0, 1, 0xF008, u32(6) + u32(0x406)), cont(0xF003, [group] + shapes), background])
        return cont(1036, [dg])

    turn = 0
    while True:
        drawing = build()
        short = target - (len(drawing) - 8)
        if short == 0:
            return drawing
        if short < 0:
            raise SystemExit("master drawing too long by %d" % -short)
        # Whole shape properties while they fit, then text-run fields.
        roomy = [i for i in range(len(fills)) if fills[i] < len(PH_FILL)]
        if short >= 6 and roomy:
            i = min(roomy, key=lambda k: fills[k])
            fills[i] += 1
            continue
        slots = [r for paras, chars in runs for r in paras] + [chars for paras, chars in runs]
        for k in range(len(slots)):
            run = slots[(turn + k) % len(slots)]
            is_char = any(run is chars for paras, chars in runs)
            free = [(kind, name, v) for kind, name, v in FILL if (kind == "cf") == is_char and name not in run
                    and (4 if name == "color" else 2) <= short]
            if free:
                run[free[0][1]] = free[0][2]
                turn += k + 1
                break
        else:
            raise SystemExit("master drawing cannot reach %d bytes" % target)


def main_master():
    slide_atom = rec(2, 0, 1007, u32(1) + bytes([1, 2, 0, 0, 0, 0, 0, 0]) + u32(0) + u32(0) + u16(0) + u16(0))
    schemes = [scheme(6, s) for s in SCHEME_LIST]
    title = [({"align": 1}, {"style": 0, "font": 0, "size": 44, "color": 0x01000003})] + \
        [({}, {}) for _ in range(4)]
    body = outline_levels(32, True)
    notes = [({"align": 0}, {"style": 0, "font": 0, "size": 12, "color": 0x01000001})] + [({}, {}) for _ in range(4)]
    other = plain_levels()
    styles = [master_style(0, title, 270), master_style(1, body, 270), master_style(2, notes, 270),
              master_style(4, other, 270)]
    for inst, lv in ((5, other), (6, title), (7, body), (8, other)):
        styles.append(master_style(inst, lv, 222))
    drawing = master_drawing(2012)
    mm = cont(1016, [slide_atom] + schemes + styles + [drawing, scheme(1, SCHEME_MASTER)])
    assert len(mm) == 4412, len(mm)
    return mm


def as_array(name, data):
    lines = []
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join("0x%02X" % b for b in data[i:i + 16]) + ",")
    return "extern const uint8_t %s[%d] = {\n%s\n};\n" % (name, len(data), "\n".join(lines))


def main():
    env = environment()
    mm = main_master()
    out = ["// Made by scripts/make_ppt_save_templates.py: the fixed Environment and",
           "// main master of the presentations the writer makes. Do not edit.",
           '#include "PptSave.h"', "",
           as_array("kPptSaveEnvironment", env), as_array("kPptSaveMainMaster", mm)]
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
