#!/usr/bin/env python3
"""Seeds for fuzz_pclxl: Ghostscript's pxlmono/pxlcolor streams of our PDF
(make_pclxl_fixtures.py), cut short, and hostile streams written here."""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "seeds")
HEAD = b") HP-PCL XL;2;0;seed\n"
SESSION = b"\xd1\x2c\x01\x2c\x01\xf8\x89\xc0\x00\xf8\x86\x41\xc0\x00\xf8\x28\xc0\x00\xf8\x25\x43"


def u32(v):
    return struct.pack("<I", v)


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(HERE, "..", "..", "scripts", "fixtures", "make_pclxl_fixtures.py")
        subprocess.run([sys.executable, script, tmp], check=True)
        for dev in ("pxlmono", "pxlcolor"):
            path = os.path.join(tmp, dev + ".pxl")
            if not os.path.exists(path):
                continue
            data = open(path, "rb").read()
            open(os.path.join(OUT, "gs_" + dev), "wb").write(data)
            open(os.path.join(OUT, "gs_" + dev + "_cut"), "wb").write(data[: len(data) // 3])
        # A downloaded TrueType font (make_pclxl_truetype_fixture.py), whole and cut in its header.
        script = os.path.join(HERE, "..", "..", "scripts", "fixtures", "make_pclxl_truetype_fixture.py")
        if subprocess.run([sys.executable, script, tmp]).returncode == 0:
            data = open(os.path.join(tmp, "tt.pxl"), "rb").read()
            data = data[data.index(b") HP-PCL XL"):]
            open(os.path.join(OUT, "truetype"), "wb").write(data)
            open(os.path.join(OUT, "truetype_cut"), "wb").write(data[:4000])
    page = HEAD + SESSION
    seeds = {
        "data_4gb": page + b"\xfa" + u32(0xFFFFFFFF) + b"abc",
        "image_65535": page + b"\xc2" + u32(65535) + b"\xf8\x6c\xc2" + u32(65535) + b"\xf8\x6b\xb0"
        + b"\xc0\x00\xf8\x65\xb1\xfa" + u32(16) + b"\x01" * 16 + b"\xb2\x44\x42",
        "array_2p32": page + b"\xc9\xc2" + u32(0xFFFFFFFF) + b"ab",
        "values_no_operator": page + b"\xc0\x01" * 50000,
        "no_end": page + b"\xe1\x0a\x00\x0a\x00\x64\x00\x64\x00\xf8\x42\xa0" * 100,
        "delta_rows": page + b"\xc0\x01\xf8\x03\x6a\xc0\x00\xf8\x64\xc0\x02\xf8\x62\xc1\x03\x00\xf8\x6c"
        + b"\xc1\x02\x00\xf8\x6b\xb0\xc0\x03\xf8\x65\xc1\x09\x00\xf8\x63\xb1\xfa" + u32(6)
        + b"\x04\x00\x40\x00\x80\xff\xb2\x44\x42",
        "name_200": page + b"\xc8\xc0\xc8" + b"N" * 200 + b"\xf8\xa8\x4f\x51\x44\x42",
        "font_header_0": page + b"\xc8\xc0\x01F\xf8\xa8\x4f\xc1\x00\x00\xf8\xa7\x50\xfb\x00\x51\x44\x42",
        "big_endian": b"( HP-PCL XL;1;1;seed\n\xd1\x01\x2c\x01\x2c\xf8\x89\x41\x43\xe1\x00\x0a\x00\x0a\x01\x00"
        b"\x01\x00\xf8\x42\xa0\x44\x42",
        # Box, StartPoint, EndPoint, then ArcPath, Chord, Pie, a clip rectangle
        # (exterior), a clip path and a JPEG image of junk bytes.
        "arcs_clips_jpeg": page + (b"\xe1\x64\x00\x64\x00\x2c\x01\xc8\x00\xf8\x42\xd1\x2c\x01\x96\x00"
        b"\xf8\x4f\xd1\xc8\x00\x64\x00\xf8\x45") * 3 + b"\x91\x86\x96\x9e"
        + b"\xc0\x01\xf8\x53\xe1\x0a\x00\x0a\x00\x64\x00\x64\x00\xf8\x42\x68\xc0\x00\xf8\x53\x62\x67\x69"
        + b"\xc0\x00\xf8\x64\xc0\x02\xf8\x62\xc1\x08\x00\xf8\x6c\xc1\x08\x00\xf8\x6b\xb0"
        + b"\xc0\x02\xf8\x65\xb1\xfa" + u32(8) + b"\xff\xd8junk\xff\xd9\xb2\x44\x42",
        # A 2 x 2 grey raster pattern filling a box, then a circle clip cut by
        # a triangle clip and a box painted through both.
        "pattern_clips": page + b"\xc0\x01\xf8\x03\x6a"
        + b"\xc0\x02\xf8\x62\xc0\x00\xf8\x64\xc1\x02\x00\xf8\x6c\xc1\x02\x00\xf8\x6b"
        + b"\xd1\x64\x00\x64\x00\xf8\x67\xc1\x07\x00\xf8\x69\xc0\x00\xf8\x68\xb3"
        + b"\xc1\x00\x00\xf8\x6d\xc1\x02\x00\xf8\x63\xc0\x00\xf8\x65\xb4\xfa" + u32(8)
        + b"\x00\xff\x00\x00\xff\x00\x00\x00\xb5"
        + b"\xc1\x07\x00\xf8\x08\xd1\x19\x00\x19\x00\xf8\x0c\x63"
        + b"\xe1\x64\x00\x64\x00\xf4\x01\x2c\x01\xf8\x42\xa0"
        + b"\x85\xe1\x2c\x01\x2c\x01\x84\x03\x84\x03\xf8\x42\x99\xc0\x00\xf8\x53\x62"
        + b"\x85\xd1\x58\x02\xc8\x00\xf8\x4c\x6b\xd1\xe8\x03\xe8\x03\xf8\x45\x9b"
        + b"\xd1\xc8\x00\xe8\x03\xf8\x45\x9b\x84\xc0\x00\xf8\x53\x67"
        + b"\xc0\x00\xf8\x09\x63\x85\xe1\x00\x00\x00\x00\xb0\x04\xb0\x04\xf8\x42\xa0\x44\x42",
    }

    def xy(x, y, attr):
        return b"\xd1" + struct.pack("<HH", x, y) + b"\xf8" + bytes([attr])

    def figure(pts):
        out = b"\x85" + xy(*pts[0], 76) + b"\x6b"
        for p in pts[1:]:
            out += xy(*p, 69) + b"\x9b"
        return out + b"\x84"

    # Two L shapes intersected, the second even-odd, then the outside of a
    # star and two figures parted by SetCursor; a box painted through them.
    ell_a = [(100, 100), (500, 100), (500, 200), (200, 200), (200, 500), (100, 500)]
    ell_b = [(50, 50), (450, 50), (450, 450), (350, 450), (350, 150), (50, 150)]
    star = [(300, 40), (147, 510), (547, 220), (53, 220), (453, 510)]
    seeds["concave_clips"] = (page + b"\xc0\x00\xf8\x09\x63" + figure(ell_a) + b"\xc0\x00\xf8\x53\x62"
                              + b"\xc0\x01\xf8\x54\x7f" + figure(ell_b) + b"\xc0\x00\xf8\x53\x67"
                              + figure(star) + b"\xc0\x01\xf8\x53\x67"
                              + figure(ell_a)[:-1] + xy(600, 600, 76) + b"\x6b" + xy(700, 600, 69) + b"\x9b"
                              + xy(700, 700, 69) + b"\x9b\xc0\x00\xf8\x53\x67"
                              + b"\x85\xe1\x00\x00\x00\x00\xb0\x04\xb0\x04\xf8\x42\xa0\x44\x42")
    # BeginScan, a ScanLineRel of three lines (byte and 16-bit pairs, one cut
    # short), EndScan.
    scan = (struct.pack("<HHHB", 0, 0, 2, 0) + bytes([0, 100, 50, 100]) + struct.pack("<HHHB", 1, 300, 1, 1)
            + struct.pack("<HH", 8, 400) + struct.pack("<HHH", 5, 0, 1000) + b"\x00\x00")
    seeds["scan_lines"] = (page + b"\xc0\x00\xf8\x09\x63" + xy(100, 200, 76) + b"\x6b\xb6\xc1\x03\x00\xf8\x73\xb9\xfa"
                           + u32(len(scan)) + scan + b"\xb8\x44\x42")
    for name, data in seeds.items():
        open(os.path.join(OUT, name), "wb").write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
