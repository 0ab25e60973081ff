#!/usr/bin/python3
"""Seeds of fuzz/afp_text: each page of scripts/fixtures/make_afp_text_fixtures.py
as a stream of its own, whole and cut at each of its field boundaries, and
hostile text: a run of 1024 bytes, RPS with a length of 65535, a run whose
first byte converts to 00, a table-5 character set (size 0), a Map Data
Resource size of 65535 twentieths, FGIDs outside the tables, STO between
runs, and a page of 2400 units an inch.

Usage: make_seeds.py  (writes afp_text/seeds)
"""
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, 'scripts', 'fixtures'))
sys.path.insert(0, os.path.join(ROOT, 'fuzz', 'afp_plugin'))
import make_afp_fixtures as afp  # noqa: E402
import make_afp_text_fixtures as text  # noqa: E402
from make_seeds import boundaries  # noqa: E402


def page_stream(maps, items, units=14400):
    """One letter page of text (extent in the given units per ten inches)."""
    s = afp.Stream()
    s.add('BDT', afp.ebcdic_name('DOC1'))
    w, h = 85 * units // 100, 110 * units // 100
    geometry = b'\x00\x00' + struct.pack('>HH', units, units) + w.to_bytes(3, 'big') + h.to_bytes(3, 'big')
    s.add('BPG', afp.ebcdic_name('PAGE1'))
    s.add('PGD', geometry)
    s.add('PTD2', geometry)
    for acronym, data in maps:
        s.add(acronym, data)
    s.add('PTX', afp.chain(items))
    s.add('EPG', afp.ebcdic_name('PAGE1'))
    s.add('EDT', afp.ebcdic_name('DOC1'))
    return bytes(s.data)


def hostile():
    grid = ('MCF2', text.grid_group(1, 2304, 80))
    at = [(0xF0, b'\x01'), (0xC6, struct.pack('>h', 1440)), (0xD2, struct.pack('>h', 1440))]
    seeds = {
        'run_1024': page_stream([grid], at + [(0xDA, b'\xc1' * 250)] * 4 + [(0xDA, b'\xc2' * 24)]),
        'rps_65535': page_stream([grid], at + [(0xEE, struct.pack('>H', 65535) + b'\xc1\xc2')]),
        'first_byte_00': page_stream([('MCF1', text.mcf1([(1, 'T1V10500', 'C0H200A0')]))],
                                     at + [(0xDA, b'\x10\xc1\xc2')]),
        'table5_size0': page_stream([('MCF1', text.mcf1([(1, 'T1V10500', 'C0CZH200')]))], at + [(0xDA, b'\xc1')]),
        'mdr_65535': page_stream([('MDR', text.mdr_group(1, 'Arial', 65535))],
                                 at + [(0xDA, 'Big'.encode('utf-16-be'))]),
        'fgid_outside': page_stream([('MCF2', text.grid_group(1, 9999, 80) + text.grid_group(2, 0, 0))],
                                    at + [(0xDA, b'\xc1'), (0xF0, b'\x02'), (0xDA, b'\xc2')]),
        'sto_between_runs': page_stream([grid], at + [(0xDA, b'\xc1\xc2'), (0xF6, struct.pack('>HH', 90 << 7, 0)),
                                                      (0xDA, b'\xc3'), (0xF6, struct.pack('>HH', 180 << 7, 90 << 7)),
                                                      (0xDA, b'\xc4'), (0xF6, struct.pack('>HH', 45 << 7, 0)),
                                                      (0xDA, b'\xc5')]),
        'units_2400': page_stream([grid], [(0xF0, b'\x01'), (0xC6, struct.pack('>h', 2400)),
                                           (0xD2, struct.pack('>h', 2400)), (0xDA, b'\xc1\xc2')], units=24000),
    }
    return seeds


def main():
    out = os.path.join(HERE, 'seeds')
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    import tempfile
    work = tempfile.mkdtemp(prefix='afp-text-seeds-')
    try:
        for maps, page in text.build_pages():
            path = os.path.join(work, 'page.afp')
            text.write_stream([(maps, page)], path)
            with open(path, 'rb') as f:
                data = f.read()
            stem = 'text_page%d' % page.number
            with open(os.path.join(out, stem), 'wb') as f:
                f.write(data)
            for cut in boundaries(data):
                with open(os.path.join(out, '%s_cut%d' % (stem, cut)), 'wb') as f:
                    f.write(data[:cut])
    finally:
        shutil.rmtree(work)
    for name, data in hostile().items():
        with open(os.path.join(out, 'hostile_' + name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
