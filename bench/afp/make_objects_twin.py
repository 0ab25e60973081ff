#!/usr/bin/python3
"""A letter page holding a 2,480 x 3,508 G4 IOCA image, 200 GOCA areas and
2,000 raster-font glyphs (AFP), and its PDF twin made with python3-fitz:
the same image, the same areas as filled paths, the same glyph bitmaps at
the same places.

Usage: make_objects_twin.py OUTDIR  (writes OUTDIR/objects.afp, OUTDIR/objects.pdf)
"""
import io
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), 'scripts', 'fixtures'))
import make_afp_fixtures as afp  # noqa: E402
import make_afp_foca_fixtures as foca  # noqa: E402
import make_afp_image_fixtures as images  # noqa: E402
from make_ioca_fixtures import segment  # noqa: E402

afp.CODES.update({k: v for k, v in images.CODES.items() if k not in afp.CODES})
LINES, PER_LINE = 50, 40


def big_image():
    from PIL import Image, ImageDraw
    img = Image.new('1', (2480, 3508), 1)
    d = ImageDraw.Draw(img)
    for k in range(60):
        d.rectangle([40 + (k * 97) % 2300, 40 + (k * 211) % 3300, 140 + (k * 97) % 2300, 90 + (k * 211) % 3300],
                    outline=0, width=3)
        d.line([(0, k * 58), (2479, 3507 - k * 58)], fill=0, width=2)
    return img


def g4_strip(img):
    """G4 data of the whole image in one strip (PIL writes many): tiffcp
    recodes PIL's TIFF with one strip; 1 is ink."""
    import subprocess
    import tempfile
    from PIL import Image, ImageOps
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, 'a.tif'), os.path.join(tmp, 'b.tif')
        ImageOps.invert(img.convert('L')).convert('1').save(src, 'TIFF')
        subprocess.run(['tiffcp', '-c', 'g4', '-r', str(img.size[1]), src, dst], check=True)
        raw = open(dst, 'rb').read()
        t = Image.open(io.BytesIO(raw))
        assert len(t.tag_v2[273]) == 1
        if t.tag_v2.get(262, 1) != 1:
            raise SystemExit('unexpected photometric')
        return raw[t.tag_v2[273][0]:t.tag_v2[273][0] + t.tag_v2[279][0]]


def main():
    out = sys.argv[1]
    import fitz
    img = big_image()
    s = afp.Stream()
    s.add('BRG', afp.ebcdic_name('FONTS'))
    foca.code_page(s, 'T1TEST', 'main')
    g = foca.character_set(s, 'C0TEST', 'main', 0)
    s.add('ERG', afp.ebcdic_name('FONTS'))
    s.add('BDT', afp.ebcdic_name('DOC1'))
    s.add('BPG', afp.ebcdic_name('PAGE1'))
    geometry = b'\x00\x00' + struct.pack('>HH', 14400, 14400) + (12240).to_bytes(3, 'big') + (15840).to_bytes(3, 'big')
    s.add('PGD', geometry)
    s.add('PTD2', geometry)
    # The image at 300 dpi from the page's corner.
    s.add('BIM', afp.ebcdic_name('IMG'))
    s.add('OBP', images.obp(0, 0))
    s.add('IDD', b'\x00' + struct.pack('>HH', 3000, 3000) + b'\x00' * 4)
    seg = segment(2480, 3508, 0x82, 1, g4_strip(img), resolution=3000)
    for at in range(0, len(seg), 30000):
        s.add('IPD', seg[at:at + 30000])
    s.add('EIM', afp.ebcdic_name('IMG'))
    # 200 areas in a grid (graphics units of 1440 an inch, window at the page).
    orders = bytearray()
    areas = []
    for k in range(200):
        x, y = 500 + (k % 20) * 540, -(600 + (k // 20) * 1400)
        pts = [(x, y), (x + 400, y), (x + 400, y - 300), (x, y - 300)]
        rgb = ((k * 37) % 256, (k * 91) % 256, (k * 53) % 256)
        orders += bytes([0xB2, 13, 0, 1, 0, 0, 0, 0, 8, 8, 8, 0]) + bytes(rgb) + bytes([0x28, 16, 0x68, 0x00])
        body = b''.join(struct.pack('>hh', px, py) for px, py in pts + [pts[0]])
        orders += bytes([0xC1, len(body)]) + body + bytes([0x60, 0])
        areas.append((pts, rgb))
    s.add('BGR', afp.ebcdic_name('G1'))
    s.add('GDD', b'\xf6' + b'\x00' * 5 + struct.pack('>HH', 14400, 14400) + b'\x00\x00' +
          struct.pack('>hhhh', 0, 12240, 0, -15840) + b'\x00' * 6)
    seg14 = bytes([0x70, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0])
    for at in range(0, len(orders), 8000):
        s.add('GAD', (seg14 if at == 0 else seg14[:7] + b'\x06' + seg14[8:]) + bytes(orders[at:at + 8000]))
    s.add('EGR', afp.ebcdic_name('G1'))
    # 2,000 glyphs: 50 lines of 40 characters (at 240 dpi pixels).
    chars = [c for c in sorted(g) if c not in '.']
    placed = []
    items = [(0xF0, bytes([7]))]
    for line in range(LINES):
        x, y = 60, 120 + line * 48
        text = ''.join(chars[(line + k) % len(chars)] for k in range(PER_LINE))
        items += [(0xC6, struct.pack('>h', x * 6)), (0xD2, struct.pack('>h', y * 6)), (0xDA, text.encode('cp500'))]
        for ch in text:
            _, gw, gh, a, base, inc, _ = g[ch]
            placed.append((ch, x + a, y - base, gw, gh))
            x += inc
    s.add('MCF2', struct.pack('>H', 40) + bytes([4, 0x24, 5, 7]) + bytes([12, 0x02, 0x85, 0]) +
          afp.ebcdic_name('T1TEST') + bytes([12, 0x02, 0x86, 0]) + afp.ebcdic_name('C0TEST'))
    s.add('PTX', afp.chain(items))
    s.add('EPG', afp.ebcdic_name('PAGE1'))
    s.add('EDT', afp.ebcdic_name('DOC1'))
    s.write(os.path.join(out, 'objects.afp'))

    doc = fitz.open()
    page = doc.new_page(width=612, height=792)
    buf = io.BytesIO()
    img.save(buf, 'PNG')
    page.insert_image(fitz.Rect(0, 0, 2480 / 300 * 72, 3508 / 300 * 72), stream=buf.getvalue(), keep_proportion=False)
    for pts, rgb in areas:
        shape = page.new_shape()
        shape.draw_polyline([fitz.Point(px / 20, -py / 20) for px, py in pts] + [fitz.Point(pts[0][0] / 20,
                                                                                               -pts[0][1] / 20)])
        shape.finish(color=None, fill=tuple(v / 255 for v in rgb), closePath=True)
        shape.commit()
    xrefs = {}
    for ch, x, y, gw, gh in placed:
        rect = fitz.Rect(x * 0.3, y * 0.3, (x + gw) * 0.3, (y + gh) * 0.3)
        if ch not in xrefs:
            from PIL import ImageOps
            glyph = ImageOps.invert(g[ch][6].convert('L'))
            b = io.BytesIO()
            glyph.save(b, 'PNG')
            xrefs[ch] = page.insert_image(rect, stream=b.getvalue(), keep_proportion=False)
        else:
            page.insert_image(rect, xref=xrefs[ch], keep_proportion=False)
    doc.save(os.path.join(out, 'objects.pdf'))


if __name__ == '__main__':
    main()
