#!/usr/bin/env python3
"""Fixtures of the RTF objects bench, written here as RTF and converted to
PDF by LibreOffice: objects_20.rtf (20 pages, each with 10 PNG pictures and
30 shapes) and logo_100.rtf (100 pages with a PNG logo in the header).

make_bench_rtf_objects.py OUT. Exits 3 when soffice is missing."""
import os
import random
import shutil
import struct
import subprocess
import sys
import zlib

PROFILE = 'file:///tmp/lo_bench_rtf_objects'


def png(w, h, seed):
    rng = random.Random(seed)
    r0, g0, b0 = rng.randrange(256), rng.randrange(256), rng.randrange(256)
    rows = b''.join(b'\0' + bytes(v for x in range(w) for v in ((r0 + x * 3) % 256, (g0 + y * 3) % 256, b0))
                    for y in range(h))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def pict(data, goal_w, goal_h, w=64, h=64):
    hexed = data.hex()
    lines = '\n'.join(hexed[i:i + 128] for i in range(0, len(hexed), 128))
    return '{\\pict\\pngblip\\picw%d\\pich%d\\picwgoal%d\\pichgoal%d\n%s}' % (w, h, goal_w, goal_h, lines)


HEAD = ('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}\\paperw12240\\paperh15840'
        '\\margl1440\\margr1440\\margt1440\\margb1440\n')
WORDS = 'amber basil cedar delta echo foxtrot golf harbor iris juniper'.split()


def objects(pages):
    rng = random.Random(7)
    out = [HEAD]
    for page in range(pages):
        out.append('\\pard\\plain\\fs24 Page %d of pictures and shapes. ' % (page + 1))
        for i in range(10):
            out.append(pict(png(64, 64, page * 10 + i), 1080, 1080) + ' ')
        out.append('\\par\n')
        for i in range(30):
            left = 200 + (i % 6) * 1500
            top = 5200 + (i // 6) * 1500
            kind = (1, 2, 3)[i % 3]
            out.append('{\\shp{\\*\\shpinst\\shpleft%d\\shptop%d\\shpright%d\\shpbottom%d\\shpbxmargin\\shpbxignore'
                       '\\shpbymargin\\shpbyignore\\shpwr3\\shpz%d{\\sp{\\sn shapeType}{\\sv %d}}'
                       '{\\sp{\\sn fillColor}{\\sv %d}}}}' % (left, top, left + 1200, top + 1200, i, kind,
                                                             rng.randrange(1 << 24)))
        out.append('\\pard ' + ' '.join(rng.choice(WORDS) for _ in range(60)) + '\\par')
        out.append('\\page\n' if page + 1 < pages else '\n')
    out.append('}')
    return ''.join(out)


def logo(pages):
    rng = random.Random(8)
    out = [HEAD, '{\\header\\pard\\plain\\fs20 ', pict(png(64, 64, 99), 1440, 720), ' Company\\par}\n']
    for page in range(pages):
        for _ in range(5):
            out.append('\\pard\\plain\\fs24 ' + ' '.join(rng.choice(WORDS) for _ in range(100)) + '\\par\n')
        if page + 1 < pages:
            out.append('\\pard\\page\n')
    out.append('}')
    return ''.join(out)


def main():
    out = os.path.abspath(sys.argv[1])
    os.makedirs(out, exist_ok=True)
    if not shutil.which('soffice'):
        return 3
    for name, text in (('objects_20', objects(20)), ('logo_100', logo(100))):
        with open(os.path.join(out, name + '.rtf'), 'w', encoding='ascii') as f:
            f.write(text)
        subprocess.run(['soffice', '-env:UserInstallation=' + PROFILE, '--headless', '--convert-to', 'pdf',
                        name + '.rtf'], cwd=out, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=600)
    return 0


if __name__ == '__main__':
    sys.exit(main())
