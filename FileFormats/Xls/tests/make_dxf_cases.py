#!/usr/bin/env python3
"""Differential-format blocks (DXFN with an optional extension list) built
from the record's field table, with the values a reader must find.

  make_dxf_cases.py cases OUT   one case a line: name, hex block, fields
  make_dxf_cases.py seeds DIR   fuzz seeds: 2-byte length, then the block
"""
import os
import struct
import sys

# Palette entries the cases use, index -> 0xAABBGGRR (the default palette of
# the reader's workbook; the test sets these).
PALETTE = {8: 0xFF000000, 10: 0xFF0000FF, 12: 0xFFFF0000, 17: 0xFF008000, 20: 0xFF808000, 63: 0xFF123456}
THEME = {4: 0xFF4472C4}


def xl_string(text, wide):
    raw = text.encode('utf-16-le') if wide else text.encode('latin-1')
    return struct.pack('<HB', len(text), 1 if wide else 0) + raw


class Block:
    def __init__(self, name):
        self.name = name
        self.flags = 0
        self.flags2 = 0
        self.parts = b''
        self.ext = b''
        self.fields = {}

    def number(self, builtin=None, user=None, wide=False):
        self.flags |= 1 << 25
        self.fields['hasNumberFormat'] = 1
        if user is None:
            self.parts += struct.pack('<BB', 0, builtin)
            self.fields['builtInFormat'] = builtin
        else:
            self.flags2 |= 1
            s = xl_string(user, wide)
            self.parts += struct.pack('<H', len(s) + 2) + s
            self.fields['isUserFormat'] = 1
            self.fields['userFormat'] = user

    def font(self, name, wide=False, height=200, italic=0, strike=0, weight=700, underline=1, colour=10,
             italic_unset=0, strike_unset=0, underline_unset=0, weight_unset=0, cch=None):
        self.flags |= 1 << 26
        self.fields['hasFont'] = 1
        raw = name.encode('utf-16-le') if wide else name.encode('latin-1')
        area = struct.pack('<BB', len(name) if cch is None else cch, 1 if wide else 0) + raw
        area = (area + b'\0' * 64)[:64]
        style = (2 if italic else 0) | (0x80 if strike else 0)
        not_set = (2 if italic_unset else 0) | (0x80 if strike_unset else 0)
        body = struct.pack('<iIHHBB2xi4xIIII4xIIH', height, style, weight, 0, underline, 0, colour, not_set, 0,
                           underline_unset, weight_unset, 0, 0, 0)
        assert len(area) + len(body) == 118
        self.parts += area + body
        room = 31 if wide else 62
        kept = name[:min(len(name) if cch is None else cch, room)]
        if kept:
            self.fields['fontName'] = kept
        self.fields.update(fontHeight=height, fontColour=colour, fontWeight=-1 if weight_unset else weight,
                           italic=int(bool(italic and not italic_unset)), strikeout=int(bool(strike and not strike_unset)),
                           underline=int(underline_unset == 0 and 1 <= underline <= 254))

    def alignment(self, h=2, v=1, wrap=1, rotation=45, justify=1, shrink=1, merge=1, reading=2, unset=0):
        self.flags |= 1 << 27 | unset
        self.fields['hasAlignment'] = 1
        a = h | wrap << 3 | v << 4 | justify << 7 | rotation << 8 | shrink << 20 | merge << 21 | reading << 22
        self.parts += struct.pack('<II', a, 0)
        self.fields.update(
            horizontalAlignment=255 if unset & 1 else h, verticalAlignment=0 if unset & 2 else v,
            rotation=0 if unset & 8 else rotation, wrap=0 if unset & 4 else wrap,
            justifyLast=0 if unset & 0x10 else justify, shrinkToFit=0 if unset & 0x40 else shrink,
            mergeCells=0 if unset & 0x80 else merge,
            readingOrder=0 if (unset >> 31 & 1 and not self.flags2 >> 15 & 1) else reading)

    def border(self, styles=(1, 2, 3, 4, 5), colours=(8, 10, 12, 17, 20), down=1, up=1, unset=0, new=1):
        self.flags |= 1 << 28 | unset
        if new:
            self.flags2 |= 4
        self.fields.update(hasBorder=1, newBorder=new)
        l, r, t, b, d = styles
        cl, cr, ct, cb, cd = colours
        v = (l | r << 4 | t << 8 | b << 12 | cl << 16 | cr << 23 | down << 30 | up << 31 |
             ct << 32 | cb << 39 | cd << 46 | d << 53)
        self.parts += struct.pack('<Q', v)
        for bit, side, style, colour in ((10, 'left', l, cl), (11, 'right', r, cr), (12, 'top', t, ct),
                                         (13, 'bottom', b, cb)):
            if not unset >> bit & 1:
                self.fields[side + 'Style'] = style
                self.fields[side + 'Colour'] = PALETTE[colour]
        if not (unset >> 14 & 1 and unset >> 15 & 1):
            self.fields['diagonalStyle'] = d
            self.fields['diagonalColour'] = PALETTE[cd]
        self.fields['diagonalDown'] = 0 if unset >> 14 & 1 else down
        self.fields['diagonalUp'] = 0 if unset >> 15 & 1 else up

    def pattern(self, kind=3, fore=10, back=12, unset=0):
        self.flags |= 1 << 29 | unset
        self.fields['hasPattern'] = 1
        self.parts += struct.pack('<I', kind << 10 | fore << 16 | back << 23)
        if not unset >> 16 & 1:
            self.fields['fillPattern'] = kind
        if not unset >> 17 & 1:
            self.fields['fillForeIndex'] = fore
        if not unset >> 18 & 1:
            self.fields['fillBackIndex'] = back

    def protection(self):
        self.flags |= 1 << 30
        self.parts += struct.pack('<H', 3)

    def extensions(self, entries):
        body = b''
        out = []
        for kind, data, expect in entries:
            body += struct.pack('<HH', kind, len(data) + 4) + data
            out.append(expect)
        self.ext = struct.pack('<HHHH', 0, 0, 0, len(entries)) + body
        self.fields['extensionCount'] = len(entries)
        self.fields['extensions'] = out

    def bytes(self):
        return struct.pack('<IH', self.flags, self.flags2) + self.parts + self.ext


def colour_ext(kind, ctype, tint, value):
    data = struct.pack('<HhI8x', ctype, tint, value)
    colour = {2: value, 3: THEME.get(value, 0), 1: PALETTE.get(value, 0)}.get(ctype, 0)
    return kind, data, {'type': kind, 'tint': tint, 'colour': colour}


def cases():
    out = []
    b = Block('empty')
    out.append(b)
    b = Block('builtin_format'); b.number(builtin=14); out.append(b)
    b = Block('user_format'); b.number(user='#,##0.00 "kg"'); out.append(b)
    b = Block('user_format_wide'); b.number(user='0.0\u20ac', wide=True); out.append(b)
    b = Block('font_only'); b.font('Arial'); out.append(b)
    b = Block('font_wide'); b.font('\u30e1\u30a4\u30ea\u30aa', wide=True, italic=1, strike=1); out.append(b)
    b = Block('font_not_set'); b.font('Calibri', italic=1, strike=1, italic_unset=1, strike_unset=1, weight_unset=1,
                                      underline_unset=1); out.append(b)
    b = Block('font_underline_255'); b.font('Times', underline=255); out.append(b)
    b = Block('font_name_too_long'); b.font('W' * 40, wide=True, cch=255); out.append(b)
    b = Block('alignment'); b.alignment(); out.append(b)
    for bit in (0, 1, 2, 3, 4, 6, 7):
        b = Block('alignment_unset_%d' % bit); b.alignment(unset=1 << bit); out.append(b)
    b = Block('alignment_reading_unset'); b.alignment(unset=1 << 31); out.append(b)
    b = Block('border'); b.border(); out.append(b)
    for bit in (10, 11, 12, 13, 14, 15):
        b = Block('border_unset_%d' % bit); b.border(unset=1 << bit); out.append(b)
    b = Block('border_no_diagonals'); b.border(unset=1 << 14 | 1 << 15, new=0); out.append(b)
    b = Block('pattern'); b.pattern(); out.append(b)
    for bit in (16, 17, 18):
        b = Block('pattern_unset_%d' % bit); b.pattern(unset=1 << bit); out.append(b)
    b = Block('protection_only'); b.protection(); out.append(b)
    b = Block('everything')
    b.number(user='0.000')
    b.font('Verdana', height=240, italic=1)
    b.alignment(h=3, v=2)
    b.border()
    b.pattern(kind=1, fore=63, back=8)
    b.protection()
    b.extensions([colour_ext(k, ct, -1200 + k, v) for k, ct, v in
                  ((4, 2, 0xFF00FF00), (5, 3, 4), (7, 1, 10), (8, 2, 0x11223344), (9, 3, 4), (10, 1, 12),
                   (11, 2, 0xAABBCCDD), (13, 0, 5))] +
                 [(14, struct.pack('<B', 2), {'type': 14, 'fontScheme': 2}),
                  (15, struct.pack('<H', 7), {'type': 15, 'indent': 7}),
                  (6, struct.pack('<HhI8x', 0, 0, 0) * 3, {'type': 6}),
                  (99, b'\x01\x02\x03', {'type': 99}),
                  (14, struct.pack('<B', 1), {'type': 14, 'fontScheme': 1})])
    out.append(b)
    return out


def fields_text(fields):
    parts = []
    for key, value in sorted(fields.items()):
        if key == 'extensions':
            for i, entry in enumerate(value):
                for k, v in sorted(entry.items()):
                    parts.append('ext%d.%s=%d' % (i, k, v))
        elif isinstance(value, str):
            parts.append('%s=%s' % (key, ','.join('%x' % ord(c) for c in value)))
        else:
            parts.append('%s=%d' % (key, value))
    return ' '.join(parts)


def main():
    mode, target = sys.argv[1], sys.argv[2]
    if mode == 'cases':
        with open(target, 'w') as f:
            for b in cases():
                f.write('%s %s %s\n' % (b.name, b.bytes().hex(), fields_text(b.fields)))
    else:
        os.makedirs(target, exist_ok=True)
        for b in cases():
            data = b.bytes()
            with open(os.path.join(target, b.name), 'wb') as f:
                f.write(struct.pack('<H', len(data)) + data)
            # The same block claiming more than it holds.
            with open(os.path.join(target, b.name + '_short'), 'wb') as f:
                f.write(struct.pack('<H', len(data) + 40) + data)
        hostile = struct.pack('<IH', 0x7E000000, 0) + b'\0' * 10
        with open(os.path.join(target, 'all_parts_no_bytes'), 'wb') as f:
            f.write(struct.pack('<H', len(hostile)) + hostile)
        many = struct.pack('<IH', 0, 0) + struct.pack('<HHHH', 0, 0, 0, 65535) + struct.pack('<HH', 14, 0) * 100
        with open(os.path.join(target, 'extension_count_65535'), 'wb') as f:
            f.write(struct.pack('<H', len(many)) + many)


if __name__ == '__main__':
    main()
