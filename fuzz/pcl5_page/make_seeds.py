#!/usr/bin/env python3
"""Seeds of fuzz/pcl5_page and fuzz/pcl_probe: the jobs of
make_pcl_fixtures.py, Ghostscript's printer output cut to its first 6 KB,
and hand-made hostile inputs (5,256 groups, 300-digit and 1e30 values,
counts beyond the file on the data commands, ESC & l 0 D, 100,000 form
feeds, a file ending inside a sequence, NUL bytes)."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUTS = sys.argv[1:] or [os.path.join(HERE, "seeds"), os.path.join(ROOT, "fuzz", "pcl_probe", "seeds")]
ESC = b"\x1b"


def hostile():
    e = ESC + b"E" + ESC + b"&l2A"
    yield "groups_5256", e + ESC + b"&l" + b"1a" * 5255 + b"1A" + b"text"
    yield "digits_300", e + ESC + b"&a" + b"7" * 300 + b"Htext"
    yield "data_then_digits", e + ESC + b"*b3wabc" + b"7" * 300 + b"Wtext"
    yield "value_1e30", e + ESC + b"*p" + b"1" + b"0" * 30 + b"X" + ESC + b"&a" + b"9" * 30 + b"Rtext"
    yield "raster_count", e + ESC + b"*b4000000000Wabc"
    yield "raster_negative", e + ESC + b"*b-1Wabc" + ESC + b"*g-5Wxy"
    yield "char_count", e + ESC + b"(s999999999Wabc"
    yield "header_count", e + ESC + b")s999999999Wabc"
    yield "pattern_count", e + ESC + b"*c999999999Wabc"
    yield "vmi_zero", e + ESC + b"&l0D" + b"line\r\nline\r\n" + ESC + b"&l0C" + ESC + b"&l5E" + b"more\r\n"
    yield "formfeeds", e + b"\x0c" * 100000
    yield "ends_in_sequence", e + b"text" + ESC + b"&l12"
    yield "nul_bytes", e + b"a\x00b\x00\x00c" + ESC + b"\x00" + b"\x00" * 50
    yield "uel_postscript", ESC + b"%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT\r\n%!PS\n"
    yield "pclxl", ESC + b"%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;0\r\n"
    yield "hpgl_block", e + ESC + b"%1BIN;SP1;PD100,100;LBhello\x03;" + ESC + b"%1Atext\x0c"
    yield "macro_overlay", e + ESC + b"&f5Y" + ESC + b"&f0Xmacro text" + ESC + b"&f1X" + ESC + b"&f4Xpage\x0c"
    yield "directions", e + b"".join(ESC + b"&a%dPab" % d for d in (0, 90, 180, 270, -90, 45, 99999))
    yield "raster_width", e + ESC + b"*r2000000000S" + ESC + b"*r1A" + ESC + b"*b2W\xff\xff" + ESC + b"*rBtext"
    yield "raster_adaptive", (e + ESC + b"*r64S" + ESC + b"*r1A" + ESC + b"*b5M" + ESC + b"*b60W" +
                              b"\x04\xff\xff\x05\xff\xff" * 10 + ESC + b"*rB")
    yield "raster_delta", (e + ESC + b"*r800S" + ESC + b"*r1A" + ESC + b"*b3M" + ESC + b"*b6W\x1f\xff\xff\xff\x10\x77" +
                           ESC + b"*b3W\x01\xaa\xbb" + ESC + b"*b9M" + ESC + b"*b2Wab" + ESC + b"*t72r300R" + b"x")
    yield "raster_methods", (e + ESC + b"*t300R" + ESC + b"*r1A" + b"".join(
        ESC + b"*b%dM" % m + ESC + b"*b4W\x02\xaa\x00\xbb" for m in range(0, 6)) + ESC + b"*rC")
    yield "raster_colour", e + ESC + b"*r-4U" + ESC + b"*r1A" + ESC + b"*b3V\x01\x02\x03" + ESC + b"*b2Wab" + ESC + b"*rC"


def main():
    seeds = {}
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "fixtures", "make_pcl_fixtures.py"), tmp],
                       check=True)
        for name in sorted(os.listdir(tmp)):
            path = os.path.join(tmp, name)
            if name.endswith(".pcl"):
                data = open(path, "rb").read()
                seeds["job_" + name[:-4]] = data[:6144] if name.startswith("gs_") else data
    for name, data in hostile():
        seeds["bad_" + name] = data
    for out in OUTS:
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        for name, data in seeds.items():
            with open(os.path.join(out, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
