#!/usr/bin/python3
"""Seeds of fuzz/afp_images: the page bodies of every stream of
scripts/fixtures/make_afp_image_fixtures.py (with the resource group that
comes before the page), whole and cut at a few field boundaries.

Usage: make_seeds.py  (writes afp_images/seeds)
"""
import os
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def fields(data):
    out, pos = [], 0
    while pos + 9 <= len(data) and data[pos] == 0x5A:
        length = data[pos + 1] << 8 | data[pos + 2]
        code = data[pos + 4] << 8 | data[pos + 5]
        out.append((pos, pos + 1 + length, code))
        pos += 1 + length
    return out


def main():
    seeds = os.path.join(HERE, 'seeds')
    shutil.rmtree(seeds, ignore_errors=True)
    os.makedirs(seeds)
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(['/usr/bin/python3', os.path.join(ROOT, 'scripts', 'fixtures', 'make_afp_image_fixtures.py'),
                        tmp], check=True)
        for name in sorted(os.listdir(tmp)):
            if not name.endswith('.afp'):
                continue
            data = open(os.path.join(tmp, name), 'rb').read()
            fs = fields(data)
            # Drop the document and page frame the harness adds again.
            keep = [f for f in fs if f[2] not in (0xA8A8, 0xA8AF, 0xA6AF, 0xA9AF, 0xA9A8)]
            body = b''.join(data[a:b] for a, b, _ in keep)
            base = name[:-4]
            if len(body) > 60000:
                continue
            open(os.path.join(seeds, base), 'wb').write(body)
            ends = [b - keep[0][0] for _, b, _ in keep]
            for cut in ends[1:-1:max(1, len(ends) // 4)]:
                open(os.path.join(seeds, '%s_cut%d' % (base, cut)), 'wb').write(body[:cut - 3])
    # Slow shapes that were bounded: many replicated cells, each filling an
    # image of 11000 x 11000 points (each cost the whole image).
    def field(code, data):
        n = 8 + len(data)
        return bytes([0x5A, n >> 8, n & 0xFF, 0xD3, code >> 8, code & 0xFF, 0, 0, 0]) + data

    def b16(v):
        return bytes([v >> 8 & 0xFF, v & 0xFF])
    name = b'\x40' * 8
    cells = field(0xA87B, name)
    cells += field(0xA67B, b'\0' * 14 + b16(2400) + b16(2400) + b16(11000) + b16(11000) + b'\0' * 14)
    for _ in range(100):
        cells += field(0xAC7B, b16(0) + b16(0) + b16(8) + b16(8) + b16(60000) + b16(60000))
        cells += field(0xEE7B, b'\xAA' * 8)
    cells += field(0xA97B, name)
    open(os.path.join(seeds, 'slow_im_fills_over_image'), 'wb').write(cells)


if __name__ == '__main__':
    main()
