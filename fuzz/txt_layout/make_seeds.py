#!/usr/bin/env python3
"""Writes the seeds of fuzz_txt_layout: an option byte, then text bytes."""
import os
import struct
import sys

sys.dont_write_bytecode = True

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "FileFormats", "Txt", "tests"))
import make_text_fixtures as fx  # noqa: E402

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "seeds")
os.makedirs(out, exist_ok=True)


def put(name, choice, data):
    with open(os.path.join(out, name + ".bin"), "wb") as f:
        f.write(bytes([choice]) + data)


for i, name in enumerate(fx.ENCODINGS):
    data = fx.encode(name, fx.SAMPLE)
    put("enc_" + name, (i * 9) & 0xFF, data)
    for cut in (1, 3, 5, 7, len(data) // 2 + 1, len(data) - 1):
        put("cut_%s_%d" % (name, cut), 0x41 | (i << 3 & 0x38), data[:cut])
put("utf7", 0x11, ("\ufeff" + "UTF-7 +-\ncaf\u00e9\n").encode("utf-7"))
put("lone_surrogates_le", 0x23, b"\xff\xfe" + struct.pack("<6H", 0x61, 0xD800, 0x62, 0xDC00, 0x0A, 0xDBFF))
put("lone_surrogates_be", 0x2B, b"\xfe\xff" + struct.pack(">6H", 0x61, 0xDFFF, 0x0D, 0x0A, 0xD83D, 0x63))
put("utf32_above", 0x45, b"\xff\xfe\x00\x00" + struct.pack("<6I", 0x41, 0x110000, 0xFFFFFFFF, 0x0A, 0x10FFFF, 0xD800))
put("utf32be_above", 0x87, b"\x00\x00\xfe\xff" + struct.pack(">4I", 0x7FFFFFFF, 0x0D, 0x1F600, 0x42))
put("nul_runs", 0xC1, b"ab" + b"\0" * 300 + b"cd\n" + b"\0" * 4000 + b"\n\0")
put("tabs", 0x07, b"\t" * 500 + b"x\n" + b"a\tb\tc\t" * 100)
put("crlf_split", 0x41, b"x" * 2047 + b"\r\n" + b"\r" * 100 + b"end")
put("long_line", 0x81, bytes(0x61 + i % 26 for i in range(40000)))
put("many_lines", 0xC0, b"line\n" * 3000)
put("empty", 0x00, b"")
