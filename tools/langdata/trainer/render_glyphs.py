#!/usr/bin/env python3
"""Renders the training glyphs of a character set in Debian fonts.

usage: render_glyphs.py --charset UNICHARSET --faces FACES.tsv --sizes 8,10,12
                        --out GLYPHS [--dpi 300[,200,...]] [--jobs 2] [--only CHARS]
                        [--more-sizes 11,16 [--more-left-out CHARS]]

FACES.tsv: one face a line,
"font file<TAB>italic<TAB>bold[<TAB>features[<TAB>left out]]" ('#'
comments); features are OpenType features the glyphs are drawn with
("onum": old-style figures), so one file can stand for two faces, and the
characters left out are not drawn in that face (an old-style 0 and 1 are
the shapes of o and a small I). Every size is drawn at every resolution
given. The sizes of --more-sizes are drawn too, in every face, without
the characters of --more-left-out (drawn at more sizes, the digit one
and the small i pull a monospaced i towards 1 across a page, and the
two-storey a pulls a single-storey a towards o).
Output, one record a line:
  face <index> <italic> <bold> <file name>
  glyph <face> <size> <class id> <width> <height> <baseline row> <x-height px>
followed by <height> rows of hex (ceil(width / 8) bytes, high bit left,
row 0 at the top). A character the face lacks is left out; the order of the
records does not depend on the number of jobs.
"""
import argparse
import os
import sys
from multiprocessing import Pool

from PIL import Image, ImageDraw, ImageFont

MISSING_PROBE = "\U0010FFFD"  # a private-use code no font maps


FONT_ROOTS = ("/usr/share/fonts", "/usr/share/texmf/fonts")  # TeX Gyre and Latin Modern live in the second


def find_font(name):
    for top in FONT_ROOTS:
        for root, _dirs, files in sorted(os.walk(top)):
            if name in files:
                return os.path.join(root, name)
    return None


def read_charset(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    count = int(lines[0])
    chars = []
    for class_id in range(1, count):
        text = lines[1 + class_id].split(" ")[0]
        chars.append((class_id, text))
    return chars


def bitmap(font, text, features=None):
    margin = 4
    left, top, right, bottom = font.getbbox(text, anchor="ls", features=features)
    if right <= left or bottom <= top:
        return None
    width, height = right - left + 2 * margin, bottom - top + 2 * margin
    image = Image.new("L", (width, height), 255)
    ImageDraw.Draw(image).text((margin - left, margin - top), text, font=font, fill=0, anchor="ls", features=features)
    ink = image.point(lambda v: 255 if v < 128 else 0).convert("1")
    return width, height, margin - top, ink.tobytes()


def render_face(job):
    index, path, features, size, dpi, chars = job
    pixels = int(round(size * dpi / 72))
    if features:
        font = ImageFont.truetype(path, pixels, layout_engine=ImageFont.Layout.RAQM)
    else:
        font = ImageFont.truetype(path, pixels)
        features = None
    x_height = -font.getbbox("x", anchor="ls")[1]
    missing = bitmap(font, MISSING_PROBE, features)
    out = []
    for class_id, text in chars:
        drawn = bitmap(font, text, features)
        if drawn is None or (missing is not None and drawn[3] == missing[3] and drawn[:2] == missing[:2]):
            continue
        width, height, baseline, data = drawn
        stride = (width + 7) // 8
        out.append("glyph %d %g %d %d %d %d %d\n" % (index, size, class_id, width, height, baseline, x_height))
        for row in range(height):
            out.append(data[row * stride:(row + 1) * stride].hex() + "\n")
    return "".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--charset", required=True)
    parser.add_argument("--faces", required=True)
    parser.add_argument("--sizes", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--dpi", default="300", help="resolutions, comma-separated")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--only", default=None, help="render only these characters")
    parser.add_argument("--more-sizes", default="", help="more sizes, comma-separated")
    parser.add_argument("--more-left-out", default="", help="characters not drawn at those sizes")
    args = parser.parse_args()
    chars = read_charset(args.charset)
    if args.only is not None:
        chars = [c for c in chars if c[1] in args.only]
    faces = []
    with open(args.faces, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            name, italic, bold = fields[:3]
            features = [f for f in fields[3].split(",") if f] if len(fields) > 3 else []
            left_out = fields[4] if len(fields) > 4 else ""
            faces.append((name, int(italic), int(bold), features, left_out))
    header, jobs = [], []
    dpis = [int(d) for d in args.dpi.split(",")]
    base = args.sizes.split(",")
    more = [s for s in args.more_sizes.split(",") if s and s not in base]
    sizes = sorted(set(base) | set(more), key=float)
    for index, (name, italic, bold, features, left_out) in enumerate(faces):
        path = find_font(name)
        if path is None:
            sys.exit("render_glyphs: font %s is not installed (scripts/deps/trainer.txt)" % name)
        label = name + ("+" + "+".join(features) if features else "")
        header.append("face %d %d %d %s\n" % (index, italic, bold, label))
        for dpi in dpis:
            for size in sizes:
                skip = left_out + (args.more_left_out if size in more else "")
                drawn = [c for c in chars if c[1] not in skip] if skip else chars
                jobs.append((index, path, features, float(size), dpi, drawn))
    with Pool(max(1, args.jobs)) as pool:
        parts = pool.map(render_face, jobs)
    tmp = args.out + ".tmp"
    with open(tmp, "w") as out:
        out.writelines(header)
        out.writelines(parts)
    os.replace(tmp, args.out)


if __name__ == "__main__":
    main()
