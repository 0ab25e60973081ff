#!/usr/bin/env python3
"""Seeds of fuzz_pptx_slide: the background fixture slides, a theme seed
(first byte 'T'), and the hostile cases: srgbClr values of 0-5 characters
and not hexadecimal, hue/sat/lum of +-2^31, gsLst without stops and with
10,000, tiles under half a pixel, zero or negative, a 1 x 1 picture tiled
over a 4,000-pixel frame, a picture that claims 30000 x 30000 pixels and
bgRef idx -1, 999 and 2^31. Also writes PptxSlideImages.inc, the package's
two pictures.

usage: make_seeds.py (from this folder)
"""
import os
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "fixtures"))
import make_pptx_backgrounds as m  # noqa: E402


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def images():
    small = m.png(4, 4, lambda x, y: m.QUADRANTS[(x >= 2) + 2 * (y >= 2)])
    huge = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 30000, 30000, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"\0" * 16)) + chunk(b"IEND", b""))

    def arr(name, b):
        return "const uint8_t %s[] = {%s};\n" % (name, ",".join(str(x) for x in b))
    with open(os.path.join(HERE, "PptxSlideImages.inc"), "w") as f:
        f.write("// Made by make_seeds.py: a 4 x 4 picture and one whose header claims 30000 x 30000.\n")
        f.write(arr("kSmallPng", small) + arr("kHugePng", huge))


def write(name, text):
    with open(os.path.join(HERE, "seeds", name), "wb") as f:
        f.write(text.encode() if isinstance(text, str) else text)


def main():
    images()
    seeds = os.path.join(HERE, "seeds")
    os.makedirs(seeds, exist_ok=True)
    subprocess.check_call([sys.executable, os.path.join(HERE, "..", "..", "scripts", "fixtures", "make_pptx_backgrounds.py"),
                           "/tmp/pptx_slide_seed_deck", "--seeds", seeds])
    solid = lambda v: m.bgpr('<a:solidFill><a:srgbClr val="%s"/></a:solidFill>' % v)
    for i, v in enumerate(["", "F", "FF", "FFF", "FFFF", "FFFFF", "GGHHII", "-12345"]):
        write("hostile_srgb_%d.xml" % i, m.slide_xml(solid(v), None))
    for v in ("2147483648", "-2147483648", "2147483647"):
        write("hostile_hsl_%s.xml" % v.replace("-", "minus"),
              m.slide_xml(m.bgpr('<a:solidFill><a:hslClr hue="%s" sat="%s" lum="%s"><a:hueMod val="%s"/></a:hslClr>'
                                 '</a:solidFill>' % (v, v, v, v)), None))
    write("hostile_gslst_empty.xml", m.slide_xml(m.bgpr('<a:gradFill><a:gsLst/></a:gradFill>'), None))
    many = "".join('<a:gs pos="%d"><a:srgbClr val="%06X"/></a:gs>' % (i * 10, i * 97 % 0xFFFFFF) for i in range(10000))
    write("hostile_gslst_10000.xml", m.slide_xml(m.bgpr('<a:gradFill><a:gsLst>%s</a:gsLst></a:gradFill>' % many), None))
    for name, scale in (("half", 1), ("zero", 0), ("negative", -50000)):
        write("hostile_tile_%s.xml" % name,
              m.slide_xml(m.bgpr(m.blip('<a:tile sx="%d" sy="%d" flip="xy"/>' % (scale, scale))), None))
    # The 4 x 4 picture at 25 %: one pixel per tile over the slide.
    write("hostile_tile_one_pixel.xml", m.slide_xml(m.bgpr(m.blip('<a:tile sx="25000" sy="25000" flip="xy"/>')), None))
    write("hostile_huge_picture.xml", m.slide_xml(m.bgpr(
        '<a:blipFill><a:blip r:embed="rIdHuge"/><a:stretch><a:fillRect/></a:stretch></a:blipFill>'), None))
    for idx in ("-1", "999", "2147483648", "1002"):
        write("hostile_bgref_%s.xml" % idx.replace("-", "minus"),
              m.slide_xml('<p:bg><p:bgRef idx="%s"><a:schemeClr val="accent1"/></p:bgRef></p:bg>' % idx, None))
    write("theme_default.xml", "T" + m.theme())
    write("theme_no_lists.xml", "T" + m.theme().replace("<a:bgFillStyleLst>", "<a:other>").replace(
        "</a:bgFillStyleLst>", "</a:other>"))


if __name__ == "__main__":
    main()
