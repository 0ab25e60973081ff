#!/usr/bin/env python3
"""Writes the seeds of fuzz_csv_package: an option byte, then CSV bytes."""
import os
import sys

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")
os.makedirs(out, exist_ok=True)


def put(name, choice, data):
    with open(os.path.join(out, name + ".bin"), "wb") as f:
        f.write(bytes([choice]) + data)


base = b'a,"say ""hi""",c\r\n"line\nbreak",1234, 12,12 ,"1,234",1,2345,1.5e3,-0.25,TRUE,false,\n'
put("fields", 0x00, base)
for cut in (1, 5, 9, 17, 33, len(base) - 2):
    put("cut_%d" % cut, 0x05 | (cut & 3) << 6, base[:cut])
put("mark_utf8", 0x09, b"\xef\xbb\xbf" + "caf\u00e9,\u4e2d\n".encode())
put("utf16le", 0x0D, b"\xff\xfe" + "na\u00efve,\u00fcber\r\n1,2".encode("utf-16-le"))
put("utf16be_cut", 0x11, b"\xfe\xff" + "x,y".encode("utf-16-be")[:-1])
put("utf7", 0x21, "+/v8-a,b\ncaf\u00e9".encode("utf-7"))
put("open_quote", 0x01, b'a,"never closed,\n\nstill')
put("controls", 0x02, b"a\x00b,\x01\x02\x1f,\x7f\n\x0b\x0c")
put("invalid_utf8", 0x03, b"\xff\xfe\xfd,\xc0\x80,\xed\xa0\x80,\xf4\x90\x80\x80\n")
put("wide_row", 0x14, b"1," * 16385 + b"\n")
put("short_rows", 0x3C, b"\n" * 5000 + b"x\n")
put("numbers", 0x30, b"1e,+,-.,.5,,5,1,234,567,1,23,4,1e+5-3,9999999999999999999999\n")
put("empty", 0x00, b"")
