#!/usr/bin/python3
"""Seeds of fuzz/afp_plugin: every stream of scripts/fixtures/make_afp_fixtures.py
whole and cut at each of its field boundaries, and hostile streams: field
lengths 0-7, lengths past the file, extension lengths past the field, many
empty pages, a 24-bit page extent at one unit per ten inches, segments and
overlays that include themselves or each other, Map Medium Overlay
groups of length 0, long repeated strings and segments that include the
next one twice 15 deep; and Apache FOP's pages of text and GOCA graphics
(scripts/fixtures/make_afp_fop_fixtures.py) whole and cut alike.

Usage: make_seeds.py  (writes afp_plugin/seeds)
"""
import os
import shutil
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "scripts", "fixtures"))
import make_afp_fixtures as afp  # noqa: E402

# Big streams are kept whole only; their cuts add little.
CUT_LIMIT = 4096


def boundaries(data):
    """Field ends of a stream in any of the three prefix forms."""
    out, pos = [], 0
    while pos + 9 <= len(data):
        if data[pos] == 0x5A:
            prefix = 1
        elif pos + 3 <= len(data) and data[pos + 2] == 0x5A:
            prefix = 3
        else:
            prefix = 0
        length = struct.unpack('>H', data[pos + prefix:pos + prefix + 2])[0]
        if length < 8:
            break
        pos += prefix + length
        out.append(pos)
    return [b for b in out if b < len(data)]


def hostile():
    seeds = {}
    for n in range(8):
        s = afp.Stream()
        s.add('BDT', afp.ebcdic_name('DOC1'))
        s.add('NOP', b'', length=n)
        s.page()
        seeds['length_%d' % n] = bytes(s.data)
    s = afp.Stream()
    s.add('BDT', afp.ebcdic_name('DOC1'))
    s.add('NOP', b'\x40' * 4, length=4000)
    seeds['length_past_file'] = bytes(s.data)
    s = afp.Stream()
    s.add('BDT', afp.ebcdic_name('DOC1'))
    s.add('NOP', b'', ext=200, length=20)
    s.page()
    seeds['extension_past_field'] = bytes(s.data)
    s = afp.Stream()
    s.add('BDT', afp.ebcdic_name('DOC1'))
    for _ in range(5000):
        s.add('BPG')
        s.add('EPG')
    seeds['empty_pages'] = bytes(s.data)
    s = afp.Stream()
    s.add('BDT', afp.ebcdic_name('DOC1'))
    s.page(width=0xFFFFFF, height=0xFFFFFF, units=1)
    seeds['huge_extent'] = bytes(s.data)
    s = afp.Stream()
    s.add('BDT', afp.ebcdic_name('DOC1'))
    s.add('BRG', afp.ebcdic_name('G'))
    s.named('BMM', 'M1')
    s.add('MMO', bytes([0, 0, 0, 0]) + b'\x00' * 4 + afp.ebcdic_name('O1'))
    s.add('MMO', bytes([12, 0, 0, 0]) + b'\x00' * 4 + afp.ebcdic_name('O1'))
    s.add('EMM')
    s.named('BRS', 'O1')
    s.named('BMO', 'O1')
    s.add('IPO', afp.ebcdic_name('O1') + b'\x00' * 6)
    s.add('MMO', bytes([12, 0, 0, 0]) + b'\x00' * 4 + afp.ebcdic_name('O1'))
    s.add('EMO')
    s.add('ERS')
    s.add('ERG')
    s.named('IMM', 'M1')
    s.page(bpg_data=b'\x00\x00' + afp.fqn_medium_map('M1'),
           body=[lambda t: t.add('IPO', afp.ebcdic_name('O1') + b'\x00' * 6)])
    seeds['overlay_includes_itself'] = bytes(s.data)
    # Slow shapes that were bounded. Text of repeated strings: 65535
    # characters from 15 bytes, 2000 times in one text field.
    word = 'HELLO WORLD'.encode('cp500')
    rps = (bytes([4 + len(word), 0xEF]) + struct.pack('>H', 65535) + word) * 2000
    s = afp.Stream()
    s.add('BDT', afp.ebcdic_name('DOC1'))
    s.page(body=[lambda t: t.add('PTD2', afp.pgd(14400, 12240, 15840)[:12]),
                 lambda t: t.add('PTX', b'\x2b\xd3\x04\xc7\x00\x64' + rps + b'\x02\xf8')])
    s.add('EDT')
    seeds['long_repeats'] = bytes(s.data)
    # Page segments that each include the next twice, 15 deep, with 20 such
    # repeated strings at the bottom: 32768 copies of the text.
    s = afp.Stream()
    s.add('BDT', afp.ebcdic_name('DOC1'))
    s.add('BRG', afp.ebcdic_name('G'))
    for level in range(16):
        name = 'S%d' % level
        s.named('BRS', name, b'\x00\x00')
        s.named('BPS', name)
        if level < 15:
            for k in range(2):
                s.add('IPS', afp.ebcdic_name('S%d' % (level + 1)) + struct.pack('>BH', 0, 10 * k) * 2)
        else:
            s.add('PTX', b'\x2b\xd3\x04\xc7\x00\x64' + rps[:20 * (4 + len(word))] + b'\x02\xf8')
        s.add('EPS')
        s.add('ERS')
    s.add('ERG')
    s.page(body=[lambda t: t.add('PTD2', afp.pgd(14400, 12240, 15840)[:12]),
                 lambda t: t.add('PTX', b'\x2b\xd3\x02\xf8'),
                 lambda t: t.add('IPS', afp.ebcdic_name('S0') + b'\x00' * 6)])
    s.add('EDT')
    seeds['include_fan'] = bytes(s.data)
    return seeds


def main():
    work = tempfile.mkdtemp(prefix="afp-seeds-")
    sys.argv = [sys.argv[0], work]
    afp.main()
    # Apache FOP's text and graphics pages, when FOP is installed.
    import make_afp_fop_fixtures as fop
    sys.argv = [sys.argv[0], os.path.join(work, "fop")]
    fop.main()
    if os.path.exists(os.path.join(work, "fop", "fop.afp")):
        shutil.move(os.path.join(work, "fop", "fop.afp"), os.path.join(work, "fop_pages.afp"))
    out = os.path.join(HERE, "seeds")
    # Inputs the fuzzer found (fuzz_*) are kept; the rest is written again.
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        if not name.startswith('fuzz_') and os.path.isfile(os.path.join(out, name)):
            os.remove(os.path.join(out, name))
    for name in sorted(os.listdir(work)):
        if not name.endswith('.afp'):
            continue
        with open(os.path.join(work, name), 'rb') as f:
            data = f.read()
        stem = name[:-4]
        with open(os.path.join(out, stem), 'wb') as f:
            f.write(data)
        if len(data) <= CUT_LIMIT:
            for cut in boundaries(data):
                with open(os.path.join(out, '%s_cut%d' % (stem, cut)), 'wb') as f:
                    f.write(data[:cut])
    for name, data in hostile().items():
        with open(os.path.join(out, 'hostile_' + name), 'wb') as f:
            f.write(data)
    shutil.rmtree(work)


if __name__ == '__main__':
    main()
