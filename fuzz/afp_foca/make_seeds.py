#!/usr/bin/python3
"""Seeds of fuzz/afp_foca: the resource groups of every stream of
scripts/fixtures/make_afp_foca_fixtures.py (patterns cut to keep seeds
small), whole and cut at field boundaries, and hostile resources: FNM boxes
of 65536 x 65536 over a few pattern bytes, CPD coded characters of
2^32 - 1, a CPI of 3,000 groups after a CPD of one character, units of 0.

Usage: make_seeds.py  (writes afp_foca/seeds)
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, 'scripts', 'fixtures'))
import make_afp_fixtures as afp  # noqa: E402


def fields(data):
    out, pos = [], 0
    while pos + 9 <= len(data) and data[pos] == 0x5A:
        length = data[pos + 1] << 8 | data[pos + 2]
        out.append((pos, pos + 1 + length, data[pos + 4] << 8 | data[pos + 5]))
        pos += 1 + length
    return out


def field(code, data):
    return b'\x5a' + struct.pack('>HBBBBH', 8 + len(data), 0xD3, code >> 8, code & 0xFF, 0, 0) + data


def main():
    seeds = os.path.join(HERE, 'seeds')
    shutil.rmtree(seeds, ignore_errors=True)
    os.makedirs(seeds)
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(['/usr/bin/python3', os.path.join(ROOT, 'scripts', 'fixtures', 'make_afp_foca_fixtures.py'),
                        tmp], check=True)
        main_stream = None
        for name in sorted(os.listdir(tmp)):
            if not name.endswith('.afp'):
                continue
            data = open(os.path.join(tmp, name), 'rb').read()
            fs = fields(data)
            group = [f for f in fs if f[2] != 0xA8A8][:next(i for i, f in enumerate(fs) if f[2] == 0xA9C6) + 1]
            body = b''.join(data[a:b] for a, b, _ in group)
            open(os.path.join(seeds, name[:-4]), 'wb').write(body)
            if name == 'foca_main.afp':
                main_stream = body
                ends = [b for _, b, _ in group]
                for cut in ends[2:-1:3]:
                    open(os.path.join(seeds, 'foca_main_cut%d' % cut), 'wb').write(body[:cut - 5])
    name8 = afp.ebcdic_name
    cp = (field(0xA8CE, name8('T1TEST') + b'\x00\x00') + field(0xA887, name8('T1TEST')) +
          field(0xA687, b'\x00' * 34 + struct.pack('>I', 1) + b'\x00' * 4 + b'\x61\x00\x00\x00') +
          field(0xA787, name8('G000041') + bytes([0, 10, 0, 0x40, 0, 0, 0, 0])) +
          field(0x8C87, (name8('G000041') + b'\x00\xC1') * 3000) + field(0xA987, name8('T1TEST')) +
          field(0xA9CE, name8('T1TEST')))
    open(os.path.join(seeds, 'cpi_3000_groups'), 'wb').write(cp)
    fnc = bytearray(28)
    fnc[1], fnc[6:8], fnc[8:10], fnc[15], fnc[17:20], fnc[24:26] = 5, b'\x09\x60', b'\x09\x60', 28, b'\x00\x00\x10', \
        b'\x09\x60'
    cs = (field(0xA8CE, name8('C0TEST') + b'\x00\x00') + field(0xA889, name8('C0TEST')) +
          field(0xA689, b'\x00' * 80) + field(0xA789, bytes(fnc)) + field(0xAC89, b'\x00' * 22) +
          field(0xAE89, b'\x00' * 26) + field(0xA289, b'\xFF\xFF\xFF\xFF\x00\x00\x00\x00') +
          field(0x8C89, name8('G000041') + b'\x00\x10' + b'\x00' * 18) + field(0xEE89, b'\xAA' * 16) +
          field(0xA989, name8('C0TEST')) + field(0xA9CE, name8('C0TEST')))
    open(os.path.join(seeds, 'fnm_box_65536'), 'wb').write(cp + cs)
    cpd_huge = cp.replace(struct.pack('>I', 1) + b'\x00' * 4 + b'\x61\x00', b'\xFF\xFF\xFF\xFF' + b'\x00' * 4 + b'\x61\x00')
    open(os.path.join(seeds, 'cpd_coded_max'), 'wb').write(cpd_huge + cs)
    fnc0 = bytearray(fnc)
    fnc0[6:8] = fnc0[8:10] = fnc0[24:26] = b'\x00\x00'
    open(os.path.join(seeds, 'units_zero'), 'wb').write(cp + cs.replace(bytes(fnc), bytes(fnc0)))
    assert main_stream


if __name__ == '__main__':
    main()
