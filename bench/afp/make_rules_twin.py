#!/usr/bin/python3
"""A letter page of 20 Presentation Text Data fields holding 4,000 rules
(AFP, 1440 L-units an inch) and its PDF twin with the same rules as filled
rectangles, made with python3-fitz.

Usage: make_rules_twin.py OUTDIR  (writes OUTDIR/rules.afp, OUTDIR/rules.pdf)
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), 'scripts', 'fixtures'))
import make_afp_fixtures as afp  # noqa: E402

FIELDS, PER_FIELD = 20, 200


def rules():
    """(inline?, x, y, length, width) in points, spread over the page."""
    out = []
    for k in range(FIELDS * PER_FIELD):
        inline = k % 2 == 0
        x = 36 + (k * 37) % 500
        y = 36 + (k * 53) % 680
        out.append((inline, x, y, 20 + k % 60, 0.5 + (k % 5) * 0.5))
    return out


def main():
    out = sys.argv[1]
    all_rules = rules()
    s = afp.Stream()
    s.add('BDT', afp.ebcdic_name('DOC1'))
    s.add('BPG', afp.ebcdic_name('PAGE1'))
    geometry = b'\x00\x00' + struct.pack('>HH', 14400, 14400) + (12240).to_bytes(3, 'big') + (15840).to_bytes(3, 'big')
    s.add('PGD', geometry)
    s.add('PTD2', geometry)
    for f in range(FIELDS):
        items = []
        for inline, x, y, length, width in all_rules[f * PER_FIELD:(f + 1) * PER_FIELD]:
            w = int(width * 20)
            items.append((0xC6, struct.pack('>h', x * 20)))
            items.append((0xD2, struct.pack('>h', y * 20)))
            items.append((0xE4 if inline else 0xE6, struct.pack('>hhB', length * 20, w, 0)))
        s.add('PTX', afp.chain(items))
    s.add('EPG', afp.ebcdic_name('PAGE1'))
    s.add('EDT', afp.ebcdic_name('DOC1'))
    s.write(os.path.join(out, 'rules.afp'))

    import fitz
    doc = fitz.open()
    page = doc.new_page(width=612, height=792)
    shape = page.new_shape()
    for inline, x, y, length, width in all_rules:
        if inline:
            rect = fitz.Rect(x, y, x + length, y + width)
        else:
            rect = fitz.Rect(x - width / 2, y, x + width / 2, y + length)
        shape.draw_rect(rect)
    shape.finish(color=None, fill=(0, 0, 0))
    shape.commit()
    doc.save(os.path.join(out, 'rules.pdf'))


if __name__ == '__main__':
    main()
