#!/usr/bin/python3
"""Seeds of fuzz/afp_goca: the orders of the GOCA page of
scripts/fixtures/make_afp_image_fixtures.py behind the harness's 12-byte
header, split at several places, and hostile orders: an extended order of
length 65535 that never completes, long orders of length 255, lines of
extreme points, areas never closed, Begin Area without any line; boxes,
full arcs of extreme axes and multipliers, positions, fractional widths,
CMYK colours and segments that begin inside the data.

Usage: make_seeds.py  (writes afp_goca/seeds)
"""
import os
import shutil
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def header(unit=0, xu=10, yu=10, window=(-1000, 1000, 9000, -12000), split=0):
    return bytes([unit, xu, yu]) + struct.pack('>hhhh', *window) + bytes([split])


def goca_orders():
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(['/usr/bin/python3', os.path.join(ROOT, 'scripts', 'fixtures', 'make_afp_image_fixtures.py'),
                        tmp], check=True)
        data = open(os.path.join(tmp, 'goca.afp'), 'rb').read()
    orders, pos = b'', 0
    while pos + 9 <= len(data):
        length = data[pos + 1] << 8 | data[pos + 2]
        code = data[pos + 4] << 8 | data[pos + 5]
        if code == 0xEEBB:
            orders += data[pos + 9 + 14:pos + 1 + length]
        pos += 1 + length
    return orders


def main():
    seeds = os.path.join(HERE, 'seeds')
    shutil.rmtree(seeds, ignore_errors=True)
    os.makedirs(seeds)
    orders = goca_orders()
    for split in (0, 7, 60, 200):
        open(os.path.join(seeds, 'page_split%d' % split), 'wb').write(header(split=split) + orders)
    open(os.path.join(seeds, 'page_cm'), 'wb').write(header(unit=1, xu=3, yu=3) + orders)
    hostile = {
        'extended_never_ends': b'\xFE\x01\xFF\xFF' + b'\x00' * 100,
        'long_255': b'\xC1\xFF' + b'\x7F\xFF' * 60,
        'extreme_points': b'\x18\x07\x19\xFF\xC1\x08' + struct.pack('>hhhh', -32768, -32768, 32767, 32767),
        'area_open': b'\x28\x10\x68\x40\x81\x08' + struct.pack('>hhhh', 0, 0, 5000, -5000),
        'area_empty': b'\x28\x09\x68\x60\x60\x00\x60\x00\x68\x00',
        'colour_short': b'\xB2\x05\x00\x01\x00\x00\x00',
        'zero_units': b'\x81\x04\x00\x10\x00\x10',
        'boxes_arcs_extreme': (b'\x22\x08' + struct.pack('>hhhh', 32767, 32767, -32768, 0) +
                               b'\xC7\x06' + struct.pack('>hh', 0, 0) + b'\xFF\xFF' +
                               b'\xC0\x0A\x20\x00' + struct.pack('>hhhh', -32768, -32768, 32767, 32767) +
                               b'\x80\x06\x20\x00' + struct.pack('>hh', 10, 10) + b'\x87\x02\x01\x00' +
                               b'\x21\x04' + struct.pack('>hh', 5, 5) + b'\x11\x02\xFF\xFF' +
                               b'\xB2\x0E\x00\x04\x00\x00\x00\x00\x08\x08\x08\x08\x10\x20\x30\x40' +
                               b'\x70\x0C' + b'\x00' * 12 + b'\xC7\x04\x00\x00'),
        'area_boxes_arcs': (b'\x68\x80\xC0\x0A\x20\x00' + struct.pack('>hhhh', 0, 0, 500, -500) +
                            b'\x22\x08' + struct.pack('>hhhh', 100, 50, 0, 0) + b'\xC7\x06' +
                            struct.pack('>hh', 200, -200) + b'\x01\x80' + b'\x21\x04' + struct.pack('>hh', 0, 0) +
                            b'\x81\x04' + struct.pack('>hh', 300, -300) + b'\x60\x00'),
    }
    for name, body in hostile.items():
        h = header(xu=0) if name == 'zero_units' else header()
        open(os.path.join(seeds, name), 'wb').write(h + body)


if __name__ == '__main__':
    main()
