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


if __name__ == '__main__':
    main()
