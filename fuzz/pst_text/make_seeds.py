#!/usr/bin/env python3
"""Seeds of the text fuzzer."""
import binascii
import os
import struct

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")
os.makedirs(out, exist_ok=True)


def crc(data):
    return binascii.crc32(data, 0xFFFFFFFF) ^ 0xFFFFFFFF  # initial 0, no final inversion


def rtf(payload, kind, raw):
    c = crc(payload) if kind == b"LZFu" else 0
    return struct.pack("<II4sI", len(payload) + 12, raw, kind, c) + payload


seeds = {
    "meta_1251": b'<html><head><meta charset="windows-1251"></head><body>\xcf\xf0\xe8</body></html>',
    "meta_gb2312": b'<meta http-equiv=Content-Type content="text/html; charset=gb2312">\xc4\xe3',
    "name_end": b"windows-",
    "name_gb": b"GB2312",
    "lzfu": rtf(b"\x01\x00\x03" + b"1 hi}" + b"\x00\x00", b"LZFu", 10),
    "mela": rtf(b"{\\rtf1}\x00", b"MELA", 7),
    "lzfu_huge": rtf(b"\x00abcdefgh", b"LZFu", 0xFFFFFFFF),
    "date": struct.pack("<Q", 132223104000000000) + b"x",
    "encoded_words": b"=?iso-8859-1?q?a_b?= =?utf-8?b?w7xiZXI=?= =?x?q?z?=",
    "date_rfc822": b"Wed, 01 Jan 99999 01:00:00 +0000",
    "param_2231": b"attachment; filename*0*=utf-8''caf%C3%A9; filename*1=\".txt\"; creation-date=\"Wed, 12 Feb",
    "param_words": b"attachment; filename==?iso-8859-1?Q?Caf=E9_au_lait.txt?=; filename*=x''%",
}
for name, data in seeds.items():
    open(os.path.join(out, name), "wb").write(data)
