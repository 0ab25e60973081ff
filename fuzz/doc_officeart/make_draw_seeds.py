#!/usr/bin/env python3
"""Writes drawings whose shapes are hostile to their drawing into seeds/:
freeform segments asking for more vertices than exist, vertex counts above
their capacity, geometry extents of 0, a dash array of 65,535 entries,
rotations at the ends of the 16.16 range, linked text boxes that loop or
name themselves, WordArt without text or with a face that cannot be made,
group children that are WordArt, freeforms or WordArt without its
properties, and pictures whose BLIP is empty or missing."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', '..', 'scripts', 'fixtures'))
from make_doc_officeart_fixtures import array, child_anchor, client, cont, fopt, fsp, fspgr, rec, utf16  # noqa: E402


def drawing(shapes, store=b''):
    patriarch = cont(0xF004, [fspgr(0, 0, 0, 0), fsp(1024, 0, 0x5)])
    dg = cont(0xF002, [rec(0xF008, 1, struct.pack('<II', 20, 1100)), cont(0xF003, [patriarch] + shapes)])
    dgg = cont(0xF000, [rec(0xF006, 0, struct.pack('<IIII', 2048, 2, 10, 1) + struct.pack('<II', 1, 10))] +
               ([store] if store else []))
    return dgg + b'\0' + dg


def shape(spid, stype, props, flags=0):
    return cont(0xF004, [fsp(spid, stype, flags), fopt(props), client()])


def seeds():
    out = {}
    line = [(448, 0x0000FF), (459, 12700), (511, 0x00080008)]
    # Segments that ask for 8191 line-tos and curves from three vertices.
    verts = array(3, 3, 8, struct.pack('<6i', 0, 0, 1000, 0, 1000, 1000))
    segs = array(4, 4, 2, struct.pack('<4H', 0x4000, 0x1FFF, 0x3FFF, 0x8000))
    out['draw-segments-past-vertices'] = drawing([
        shape(1025, 0, [(322, 1000), (323, 1000), (324, 4), (325, verts), (326, segs)] + line)])
    # A vertex count above its capacity, and extents of 0.
    many = array(500, 2, 8, struct.pack('<4i', 0, 0, 50, 50))
    out['draw-count-above-capacity'] = drawing([
        shape(1025, 0, [(322, 100), (323, 100), (325, many)] + line),
        shape(1026, 0, [(320, 5), (322, 5), (323, 100), (325, verts), (326, segs)] + line)])
    # 65,535 dash lengths.
    dashes = array(65535, 65535, 4, struct.pack('<I', 2) * 65535)
    out['draw-dashes-65535'] = drawing([shape(1025, 1, [(462, 0), (463, dashes)] + line)])
    # Rotations of -32768 and almost +32768 degrees on a preset, a line and a picture.
    out['draw-rotation-ends'] = drawing([
        shape(1025, 5, [(4, 0x80000000)] + line), shape(1026, 20, [(4, 0x7FFFFFFF), (464, 1), (465, 5)] + line),
        shape(1027, 4, [(4, 0x005A0000)] + line)])
    # A group of text boxes linked in a loop, one naming itself, one naming a shape that is not there.
    kids = [cont(0xF004, [fspgr(0, 0, 1000, 1000), fsp(1030, 0, 0x201), client()])]
    for spid, nxt in ((1031, 1032), (1032, 1033), (1033, 1031), (1034, 1034), (1035, 4000)):
        kids.append(cont(0xF004, [fsp(spid, 202), child_anchor(0, 0, 500, 500),
                                  fopt([(138, nxt), (4, 0x00B40000), (385, 0x00FF00)] + line)]))
    kids.append(cont(0xF004, [fsp(1036, 20, 0x40), child_anchor(100, 100, 900, 400), fopt([(465, 1)] + line)]))
    out['draw-linked-loop'] = drawing([cont(0xF003, kids)])
    # WordArt without text, with blanks only, with a face that cannot be made.
    out['draw-wordart-empty'] = drawing([
        shape(1025, 136, [(192, b''), (255, 0x04000400)]),
        shape(1026, 136, [(192, utf16('   ')), (195, 0), (197, utf16('\uFFFF' * 40))]),
        shape(1027, 136, [(192, utf16('WordArt')), (195, 0x7FFFFFFF), (197, b'\0\0'), (255, 0x04000400)])])
    # A group's children: WordArt, a freeform, WordArt without its properties; beside them WordArt with none.
    kids = [cont(0xF004, [fspgr(0, 0, 1000, 1000), fsp(1030, 0, 0x201), client()]),
            cont(0xF004, [fsp(1031, 136), child_anchor(0, 0, 500, 500),
                          fopt([(192, utf16('Art')), (195, 0x00240000), (255, 0x04200420)])]),
            cont(0xF004, [fsp(1032, 0), child_anchor(500, 0, 1000, 500),
                          fopt([(322, 1000), (323, 1000), (324, 4), (325, verts), (326, segs)] + line)]),
            cont(0xF004, [fsp(1033, 136), child_anchor(0, 500, 1000, 1000), fopt(line)])]
    out['draw-group-wordart-freeform'] = drawing([cont(0xF003, kids), shape(1034, 136, line)])
    # Pictures whose BLIP holds nothing, or points past the stream.
    empty = rec(0xF01E, 0x6E0, b'\x11' * 16 + b'\xff')
    bse_empty = rec(0xF007, 6, struct.pack('<BB16sHIIIBBBB', 6, 6, b'\x22' * 16, 0xFF, len(empty), 1, 0, 0, 0, 0,
                                           0) + empty, 2)
    bse_far = rec(0xF007, 5, struct.pack('<BB16sHIIIBBBB', 5, 5, b'\x22' * 16, 0xFF, 200, 1, 0x7FFFFFF0, 0, 0, 0,
                                         0), 2)
    store = cont(0xF001, [bse_empty, bse_far], inst=2)
    out['draw-pictures-empty'] = drawing([shape(1025, 75, [(260, 1), (4, 0x002D0000)]),
                                          shape(1026, 75, [(260, 2), (256, 0x10000), (257, 0x10000)])], store)
    return out


def main():
    target = os.path.join(here, 'seeds')
    os.makedirs(target, exist_ok=True)
    for name, blob in seeds().items():
        with open(os.path.join(target, name), 'wb') as f:
            f.write(blob)


if __name__ == '__main__':
    main()
