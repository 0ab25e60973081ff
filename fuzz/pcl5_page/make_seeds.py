#!/usr/bin/env python3
"""Seeds of fuzz/pcl5_page and fuzz/pcl_probe: the jobs of
make_pcl_fixtures.py, Ghostscript's printer output cut to its first 6 KB,
and hand-made hostile inputs (5,256 groups, 300-digit and 1e30 values,
counts beyond the file on the data commands, ESC & l 0 D, 100,000 form
feeds, a file ending inside a sequence, NUL bytes), the soft-font, macro
and rectangle jobs of make_pcl_softfont_fixtures.py and hostile downloads
(descriptor sizes, glyph sizes, 10,000 fonts, self-running macros, 100,000
cursor pushes, 4 GB pattern counts, palette IDs of 2^31)."""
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
    # A raster over a rule under every transparency mode, plain and in a white pattern.
    yield "raster_transparency", e + b"".join(
        ESC + b"*v%dn%do%dT" % (n, o, t) + ESC + b"*p300x300Y" + ESC + b"*c600a30b0P" + ESC + b"*p400x290Y" + ESC +
        b"*r1A" + (ESC + b"*b2W\x00\x01") * 4 + ESC + b"*rB" for n in (0, 1) for o in (0, 1) for t in (0, 1))
    yield "raster_colour", e + ESC + b"*r-4U" + ESC + b"*r1A" + ESC + b"*b3V\x01\x02\x03" + ESC + b"*b2Wab" + ESC + b"*rC"
    # User patterns as fills: a checker, a 65535-square header, 8 bits a dot, data cut short; PCL and HP-GL/2.
    for name, pattern in (("checker", b"\x00\x00\x01\x00\x00\x08\x00\x08" + b"\xaa\x55" * 4),
                          ("huge", b"\x14\x00\x01\x00\xff\xff\xff\xff\x01\x2c\x01\x2c" + b"\xff" * 40),
                          ("deep", b"\x00\x00\x08\x00\x00\x02\x00\x02\xff\xff\xff\xff"),
                          ("short", b"\x00\x00\x01\x00\x00\x40\x00\x40\xff")):
        yield "user_pattern_" + name, (e + ESC + b"*c7G" + ESC + b"*c%dW" % len(pattern) + pattern + ESC + b"*c300a300b7g4P" +
                                       ESC + b"%1BSP1;FT22,7;RR500,500;PM0;PD100,0,100,100;PM2;FP;FT22,-5;WG100,0,90;" +
                                       ESC + b"%1A")
    # Colour rows by plane: fixed colours, the palette's planes, planes without a width, too many planes.
    yield "planes_simple", (e + ESC + b"*r3U" + ESC + b"*r8S" + ESC + b"*r1A" + ESC + b"*b1V\xf0" + ESC + b"*b1V\xcc" +
                            ESC + b"*b1W\xaa" + ESC + b"*b3M" + ESC + b"*b2V\x00\x0f" + ESC + b"*b0V" + ESC + b"*b0W" +
                            ESC + b"*rC" + ESC + b"*r1Utext")
    yield "planes_no_width", (e + ESC + b"*r-3U" + ESC + b"*r1A" + ESC + b"*b2000000000Y" + ESC + b"*b5M" +
                              ESC + b"*b3V\x01\x02\x03" + ESC + b"*b0M" + ESC + b"*b2Wab" + ESC + b"*r9000S" +
                              ESC + b"*b2Wcd" + ESC + b"*rC")
    yield "planes_indexed", (e + ESC + b"*v6W\x00\x00\x08\x08\x08\x08" + ESC + b"*r2000000000S" + ESC + b"*r1A" +
                             (ESC + b"*b2V\xff\x00") * 20 + ESC + b"*b2W\x0f\x0f" + ESC + b"*r600S" +
                             ESC + b"*v6W\x00\x02\x01\x01\x01\x01" + ESC + b"*r1A" + (ESC + b"*b4V\x01\x02\x03\x04") * 9 +
                             ESC + b"*b1W\x80" + ESC + b"*rB")
    # Soft fonts: descriptor sizes against the bytes sent, hostile glyphs, many fonts.
    for size in (0, 2, 3, 70, 65535):
        head = bytearray(64)
        head[0:2] = size.to_bytes(2, "big")
        head[18:20] = (2400).to_bytes(2, "big")
        yield "header_size_%d" % size, e + ESC + b"*c1D" + ESC + b")s64W" + bytes(head) + ESC + b"(1XA"
    yield "header_short", e + ESC + b"*c1D" + ESC + b")s20W" + b"\x00\x40" + b"\x00" * 18 + ESC + b"(1XA"
    yield "header_gt_not_truetype", (e + ESC + b"*c2D" + ESC + b")s80W" + b"\x00\x40\x0f" + b"\x00" * 61 +
                                     b"GT\x00\x0cnot a font!!" + ESC + b"(2XA")
    yield "header_segment_past_end", (e + ESC + b"*c2D" + ESC + b")s72W" + b"\x00\x40\x0f" + b"\x00" * 61 +
                                      b"GT\xff\xf0abcd" + ESC + b"(2XA")
    for d in (0, 1, 2, 3, 5000):
        block = bytes([15, 0, 2, 15]) + d.to_bytes(2, "big") + b"\x00\x05" + b"xy"
        yield "format15_d%d" % d, e + ESC + b"*c3D" + ESC + b"*c65E" + ESC + b"(s%dW" % len(block) + block
    glyph = lambda w, h, data, cls=2: bytes([4, 0, 14, cls, 0, 0, 0, 0, 0, 10]) + w.to_bytes(2, "big") + \
        h.to_bytes(2, "big") + b"\x00\x28" + data
    big = glyph(65535, 65535, b"\xff\xff\xff" * 100)
    yield "glyph_65535", e + ESC + b"*c4D" + ESC + b"*c65E" + ESC + b"(s%dW" % len(big) + big + ESC + b"(4XAAA"
    runs = glyph(16, 64, b"\xff\x02\xff\x40\x09" * 40)
    yield "glyph_runs_past_width", e + ESC + b"*c4D" + ESC + b"*c66E" + ESC + b"(s%dW" % len(runs) + runs + ESC + b"(4XB"
    one = glyph(8, 1, b"\xff", 1)
    many = b"".join(ESC + b"*c%dD" % f for f in range(0, 10000, 7))
    many += b"".join(ESC + b"*c%dE" % c + ESC + b"(s%dW" % len(one) + one for c in range(256))
    yield "fonts_10000", e + many + ESC + b"(9996XABC" + ESC + b"*c0F"
    yield "font_control", (e + ESC + b"*c3D" + ESC + b"*c65E" + ESC + b"(s%dW" % len(one) + one + ESC + b"(3X" +
                           b"".join(ESC + b"*c%dd65e%dF" % (12 + v, v) for v in (6, 5, 4, 3, 2, 1, 0)) + b"A")
    yield "char_zero_count", e + ESC + b"(s0W" + b"text"
    # Macros and the cursor stack.
    yield "macro_self", e + ESC + b"&f9y0X" + ESC + b"*c5a5b0P" + ESC + b"&f9y3X" + ESC + b"&f1X" + ESC + b"&f9y2X"
    yield "macro_chain", e + ESC + b"&f1y0X" + b"a" + (ESC + b"&f1x1y0X" + b"b") * 2000 + ESC + b"&f1X"
    yield "macro_unended", e + ESC + b"&f3y0X" + b"never stopped " * 20
    yield "pushes_100000", e + (ESC + b"&f0S") * 100000 + (ESC + b"&f1S") * 10
    # Patterns and colour.
    yield "pattern_4gb", e + ESC + b"*c7G" + ESC + b"*c4294967295W" + b"\x00" * 16 + ESC + b"*c7g30a30b4P"
    yield "palette_ids", e + ESC + b"&p2147483647I" + ESC + b"&p-5I" + ESC + b"&p6C" + ESC + b"&p0S" + ESC + b"&p0C"
    yield "colour_config", (e + ESC + b"*v6W\x00\x01\x08\x08\x08\x08" + ESC + b"*v255a0b0c255I" + ESC + b"*v255S" +
                            ESC + b"*v7W\x00\x03\x00\x08\x08\x08\x08" + ESC + b"*p0P" + ESC + b"*p1P" + b"text")
    yield "rectangles", (e + b"".join(ESC + b"*c%dg30a30b%dP" % (g, t) for g in (0, 1, 5, 50, 100, 101, 9) for t in range(8)) +
                         ESC + b"*c4000000000a4000000000b0P")
    yield "pjl_mixed", (ESC + b"%-12345X@PJL ENTER LANGUAGE = PCL\r\n" + b"one\x0c" + ESC + b"%-12345X@PJL EOJ NAME=\"x\"\r\n" +
                        ESC + b"%-12345X@PJL ENTER LANGUAGE=HPGL2\r\nIN;PD10,10;" + ESC + b"%-12345X@PJL EOJ\r\n")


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
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "fixtures", "make_pcl_softfont_fixtures.py"), tmp],
                       check=True)
        for name in sorted(os.listdir(tmp)):
            if name.endswith(".pcl"):
                data = open(os.path.join(tmp, name), "rb").read()
                # Ghostscript's colour job is cut like its printer jobs.
                seeds["job_" + name[:-4]] = data[:6144] if name.startswith("colour") else data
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
