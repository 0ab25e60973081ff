#!/usr/bin/env python3
"""Writes the PTK plug-in's fuzz seeds: PTK streams made by the record rules
(no X'5A', extension flag X'01'), each also cut after every record, the
fixture script's stream (scripts/fixtures/make_ptk_fixtures.py) cut after
every record, and the hostile cases the plug-in must refuse or survive."""
import os
import sys

EBCDIC = {' ': 0x40, '.': 0x4B, '/': 0x61}
for i, c in enumerate('ABCDEFGHI'):
    EBCDIC[c] = 0xC1 + i
for i, c in enumerate('JKLMNOPQR'):
    EBCDIC[c] = 0xD1 + i
for i, c in enumerate('STUVWXYZ'):
    EBCDIC[c] = 0xE2 + i
for i in range(10):
    EBCDIC[str(i)] = 0xF0 + i

BDT, EDT, BPG, EPG, BIM = 0xA8A8, 0xA9A8, 0xA8AF, 0xA9AF, 0xA8FB
PGD, PTD, MCF, IPO, PTX = 0xA6AF, 0xB19B, 0xAB8A, 0xAFD8, 0xEE9B


def ebc(text):
    return bytes(EBCDIC.get(c, 0x40) for c in text)


def record(kind, data=b'', extension=0):
    length = 8 + extension + len(data)
    head = bytes([length >> 8 & 0xFF, length & 0xFF, 0xD3, kind >> 8, kind & 0xFF,
                  1 if extension else 0, 0, 0])
    ext = bytes([extension]) + b'\x55' * (extension - 1) if extension else b''
    return head + ext + data


def geometry(units, width, height):
    return (b'\x00\x00' + units.to_bytes(2, 'big') * 2 + width.to_bytes(3, 'big') +
            height.to_bytes(3, 'big') + b'\x00\x00\x00')


def grid_group(local_id, fgid, width):
    body = bytes([4, 0x24, 5, local_id]) + bytes([12, 0x02, 0x84, 0]) + (
        (1269).to_bytes(2, 'big') + (500).to_bytes(2, 'big') + fgid.to_bytes(2, 'big') +
        width.to_bytes(2, 'big'))
    return (len(body) + 2).to_bytes(2, 'big') + body


def text(words):
    # AMB, AMI, text bytes, a rule and a colour among them.
    out = b''
    for n, w in enumerate(words):
        out += b'\x2B\xD3\x04\xD3' + (1440 + 300 * n).to_bytes(2, 'big')
        out += b'\x04\xC7' + (1440).to_bytes(2, 'big')
        out += ebc(w)
    out += b'\x2B\xD3\x07\xE5\x05\xA0\x00\x14\x00'
    out += b'\x2B\xD3\x04\x75\x00\x02'
    return out


def document(pages, units=14400, extension=0, end=True):
    out = [record(BDT, ebc('DOC00001') + b'\x00\x00', extension)]
    for page in pages:
        out.append(record(BPG, ebc('PAGE0001'), extension))
        out.append(record(PGD, geometry(units, page.get('w', 12240), page.get('h', 15840)), extension))
        out.append(record(PTD, geometry(units, page.get('w', 12240), page.get('h', 15840)), extension))
        out.append(record(MCF, page.get('mcf', grid_group(1, 2308, 80) + grid_group(2, 416, 120)), extension))
        if 'ipo' in page:
            out.append(record(IPO, page['ipo'] + b'\x00' * 8, extension))
        if page.get('ptx', True):
            out.append(record(PTX, page.get('text', text(['HELLO', 'PTK'])), extension))
        out.append(record(EPG, ebc('PAGE0001'), extension))
    if end:
        out.append(record(EDT, ebc('DOC00001'), extension))
    return out


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        os.remove(os.path.join(folder, old))
    streams = {
        'two_pages': document([{}, {'ipo': ebc('FORM    ')}]),
        'extension': document([{}], extension=5),
    }
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, os.path.join(here, '..', '..', 'scripts', 'fixtures'))
    import make_ptk_fixtures
    streams['fixture'] = make_ptk_fixtures.records()
    for name, records in streams.items():
        for cut in range(1, len(records)):
            with open(os.path.join(folder, '%s_cut%02d' % (name, cut)), 'wb') as f:
                f.write(b''.join(records[:cut]))
    hostile = {
        'whole': document([{}]),
        'fixture_whole': make_ptk_fixtures.records(),
        'no_edt': document([{}], end=False),
        'mcf_zero_group': document([{'mcf': b'\x00\x00' + grid_group(1, 416, 120)}]),
        'mcf_group_past': document([{'mcf': b'\x01\x00\x04\x24\x05\x01'}]),
        'mcf_triplet_zero': document([{'mcf': b'\x00\x0A\x00\x24\x05\x01\x00\x00\x00\x00'}]),
        'mcf_triplet_past': document([{'mcf': b'\x00\x0A\x40\x24\x05\x01\x00\x00\x00\x00'}]),
        'pgd_huge': document([{'w': 0xFFFFFF, 'h': 0xFFFFFF}]),
        'ptx_32k_text': document([{'text': ebc('A') * 32000}]),
        'rps_65535': document([{'text': b'\x2B\xD3\x06\xEF\xFF\xFF' + ebc('AB')}]),
        'ipo_slash': document([{'ipo': ebc('../X    ')}]),
        'ipo_dot': document([{'ipo': ebc('.X      ')}]),
        'ipo_blank': document([{'ipo': ebc('        ')}]),
        'bdt_bim': [record(BDT, ebc('DOC00001') + b'\x00\x00\x05\x18\x00\x0C\x00'), record(BIM)] +
                   document([{}])[1:],
        'prefixed': [b'\x5A'] + document([{}]),
    }
    for units in range(10):
        hostile['ptd_units_%d' % units] = document([{'ipo': ebc('FORM    ')}], units=units)
    for name, records in hostile.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(b''.join(records))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), 'seeds'))
