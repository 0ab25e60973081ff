#!/usr/bin/env python3
"""Text fixtures for the TXT layout tests, and the pagination anchor.

  write DIR          the fixtures, and DIR/expected.json with each file's
                     text as Python decodes it
  anchor DIR         DIR/anchor.json and DIR/anchor.txt
  pixels DIR PAGE PGM  draws page PAGE of mono_utf8.txt (Letter, 1 inch
                     margins, 96 dpi, no wrap) with Cairo at the anchor's
                     positions and prints the blurred SSIM against PGM: page start offsets of the monospace
                     fixtures for several page settings, computed from the
                     Liberation Mono font file with fontTools
"""
import json
import math
import os
import random
import subprocess
import sys

SAMPLE = ("Plain text in several encodings\n"
          "caf\u00e9 na\u00efve \u00fcber \u00c5ngstr\u00f6m\r\n"
          "\tindented\tby tabs\n"
          "emoji \U0001F600 and \u4e2d\u6587\n"
          "\n"
          "last line without a break")
ASCII_SAMPLE = "Plain ASCII\nsecond line\r\n\tthird\n\nend"

ENCODINGS = {
    "utf8": ("utf-8", b""),
    "utf8_mark": ("utf-8", b"\xef\xbb\xbf"),
    "utf16le_mark": ("utf-16-le", b"\xff\xfe"),
    "utf16be_mark": ("utf-16-be", b"\xfe\xff"),
    "utf16le_bare": ("utf-16-le", b""),
    "utf16be_bare": ("utf-16-be", b""),
    "utf32le_mark": ("utf-32-le", b"\xff\xfe\x00\x00"),
    "utf32be_mark": ("utf-32-be", b"\x00\x00\xfe\xff"),
}

MONO_ENCODINGS = ["utf8", "utf16le_mark", "utf16be_mark", "utf32le_mark", "utf32be_mark"]


def encode(name, text):
    codec, mark = ENCODINGS[name]
    return mark + text.encode(codec)


def mono_text():
    # Lines without spaces (wrapping breaks them at the width), Latin-1
    # letters of one advance, empty lines among them.
    rnd = random.Random(186)
    letters = "abcdefghijklmnopqrstuvwxyz\u00e9\u00fc\u00c5"
    lines = []
    for i in range(420):
        n = rnd.choice([0, 1, 5, 40, 79, 80, 81, 120, 200, 333])
        lines.append("".join(rnd.choice(letters) for _ in range(n)))
    return "\n".join(lines) + "\n"


def write(d):
    os.makedirs(d, exist_ok=True)
    expected = {}

    def put(name, data, text):
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
        with open(os.path.join(d, name + ".expected"), "wb") as f:
            f.write(text.encode("utf-8"))
        expected[name] = text

    put("ascii.txt", ASCII_SAMPLE.encode("ascii"), ASCII_SAMPLE)
    for name in ENCODINGS:
        put("enc_%s.txt" % name, encode(name, SAMPLE), SAMPLE)
    # Mark-less UTF-16 is only recognised when its first characters are ASCII.
    put("utf7_mark.txt", ("\ufeff" + "UTF-7 text\ncaf\u00e9\n").encode("utf-7"), "UTF-7 text\ncaf\u00e9\n")
    long_line = "".join(chr(0x61 + i % 26) for i in range(100000))
    put("long_line.txt", long_line.encode(), long_line)
    put("empty_lines.txt", b"\n" * 1000, "\n" * 1000)
    body = ["first", "second", "third"]
    put("end_lf.txt", "\n".join(body).encode(), "\n".join(body))
    put("end_cr.txt", "\r".join(body).encode(), "\n".join(body))
    put("end_crlf.txt", "\r\n".join(body).encode(), "\n".join(body))
    # A CR LF pair across the reader's first 2,048-byte read.
    split = "x" * 2047 + "\r\n" + "after the split"
    put("crlf_split.txt", split.encode(), split.replace("\r\n", "\n"))
    tabs = "\n".join("a" * c + "\tz" for c in range(0, 24)) + "\n"
    put("tabs.txt", tabs.encode(), tabs)
    put("empty.txt", b"", "")
    nuls = "ab\0\0cd\n\0\0\0\nend"
    put("nuls.txt", nuls.encode(), nuls)
    mono = mono_text()
    for name in MONO_ENCODINGS:
        put("mono_%s.txt" % name, encode(name, mono), mono)
    prose_rnd = random.Random(7)
    words = ["the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "page", "layout",
             "measure", "serif", "text", "wraps", "at", "spaces"]
    prose = "\n".join(" ".join(prose_rnd.choice(words) for _ in range(prose_rnd.randint(0, 60)))
                      for _ in range(150)) + "\n"
    put("prose.txt", prose.encode(), prose)
    with open(os.path.join(d, "expected.json"), "w") as f:
        json.dump(expected, f)


def font_file(family):
    out = subprocess.run(["fc-match", "-f", "%{file}", family], capture_output=True, text=True, check=True)
    return out.stdout


def font_metrics(path):
    from fontTools.ttLib import TTFont
    f = TTFont(path)
    upem = f["head"].unitsPerEm
    os2 = f["OS/2"]
    hhea = f["hhea"]
    if os2.usWinAscent > 0 or os2.usWinDescent > 0:
        cell = os2.usWinAscent + os2.usWinDescent
    else:
        cell = hhea.ascent - hhea.descent
    spacing = max(cell, hhea.ascent - hhea.descent + hhea.lineGap, 1)
    advance = f["hmtx"][f.getBestCmap()[ord("a")]][0]
    return upem, spacing, advance


def to_pixels(value, unit, dpi):
    px = value * dpi if unit == 1 else value * dpi / 25.4 if unit == 2 else value
    return int(math.floor(abs(px) + 0.5)) if px > 0 else 0


SETTINGS = [
    # unit, width, height, left, top, right, bottom, dpi
    (1, 8.5, 11.0, 1.0, 1.0, 1.0, 1.0, 96),
    (1, 4.0, 3.0, 0.5, 0.25, 0.5, 0.25, 150),
    (2, 100.0, 80.0, 10.0, 10.0, 10.0, 10.0, 300),
    (0, 700, 500, 20, 30, 20, 30, 96),
    (2, 210.0, 297.0, 25.4, 25.4, 25.4, 25.4, 150),
]


def units_of(name, text):
    """Data offset of each character: after the mark, in the file's units
    (UTF-32 keeps 4 bytes per character)."""
    codec = ENCODINGS[name][0]
    offsets = [0]
    for ch in text:
        offsets.append(offsets[-1] + len(ch.encode(codec)))
    return offsets


def page_starts(text, lines_per_page, chars_per_line, wrap):
    """Character indices where pages 2.. start."""
    starts = []
    used = 0
    index = 0
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines = lines[:-1]
    for n, line in enumerate(lines):
        pieces = [0]
        if wrap and len(line) > chars_per_line:
            pieces = list(range(0, len(line), chars_per_line))
        for p in pieces:
            if used == lines_per_page:
                starts.append(index + p)
                used = 0
            used += 1
        index += len(line) + 1
    return starts


def anchor(d):
    upem, spacing, advance = font_metrics(font_file("Liberation Mono"))
    mono = mono_text()
    cases = []
    for s in SETTINGS:
        unit, w, h, l, t, r, b, dpi = s
        width, height = to_pixels(w, unit, dpi), to_pixels(h, unit, dpi)
        left, top, right, bottom = (to_pixels(v, unit, dpi) for v in (l, t, r, b))
        lw, lh_px = max(0, width - left - right), max(0, height - top - bottom)
        size = 10 * dpi / 72.0
        line_height = spacing * size / upem
        lines_per_page = int(math.floor((lh_px + 1e-6) / line_height))
        chars_per_line = int(math.floor(lw / (advance * size / upem) + 1e-9))
        for wrap in (0, 1):
            starts = page_starts(mono, lines_per_page, chars_per_line, wrap)
            for name in MONO_ENCODINGS:
                offs = units_of(name, mono)
                cases.append({"file": "mono_%s.txt" % name, "settings": list(s), "wrap": wrap,
                              "lines_per_page": lines_per_page, "chars_per_line": chars_per_line,
                              "starts": [0] + [offs[i] for i in starts]})
    with open(os.path.join(d, "anchor.json"), "w") as f:
        json.dump(cases, f)
    # The same, a case a line: file unit w h l t r b dpi wrap count starts...
    with open(os.path.join(d, "anchor.txt"), "w") as f:
        for c in cases:
            f.write(" ".join([c["file"]] + [repr(v) for v in c["settings"]] + [str(c["wrap"]), str(len(c["starts"]))] +
                             [str(v) for v in c["starts"]]) + "\n")


def read_pgm(path):
    import numpy
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(b"\n", 3)
    w, h = (int(v) for v in parts[1].split())
    return numpy.frombuffer(parts[3], dtype=numpy.uint8)[: w * h].reshape(h, w)


def pixels(d, page, pgm):
    import cairo
    import numpy
    from skimage.filters import gaussian
    from skimage.metrics import structural_similarity
    path = font_file("Liberation Mono")
    from fontTools.ttLib import TTFont
    f = TTFont(path)
    upem = f["head"].unitsPerEm
    os2 = f["OS/2"]
    ascent = os2.usWinAscent if (os2.usWinAscent or os2.usWinDescent) else f["hhea"].ascent
    _, spacing, advance = font_metrics(path)
    dpi = 96
    width, height, margin = 816, 1056, 96
    size = 10 * dpi / 72.0
    lh = spacing * size / upem
    per_page = int(math.floor((height - 2 * margin + 1e-6) / lh))
    per_line = int(math.floor((width - 2 * margin) / (advance * size / upem) + 1e-9))
    lines = mono_text().split("\n")[:-1]
    shown = lines[(page - 1) * per_page: page * per_page]
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, width, height)
    cr = cairo.Context(surface)
    cr.set_source_rgb(1, 1, 1)
    cr.paint()
    cr.set_source_rgb(0, 0, 0)
    cr.select_font_face("Liberation Mono", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(size)
    for i, line in enumerate(shown):
        cr.move_to(margin, margin + i * lh + ascent * size / upem)
        cr.show_text(line[:per_line])
    stride = surface.get_stride()
    ref = numpy.frombuffer(surface.get_data(), dtype=numpy.uint8).reshape(height, stride)[:, : width * 4]
    ref = ref.reshape(height, width, 4)[:, :, 1].astype(float) / 255
    ours = read_pgm(pgm).astype(float) / 255
    a, b = gaussian(ours, sigma=1.5), gaussian(ref, sigma=1.5)
    print("%.4f" % structural_similarity(a, b, data_range=1.0))


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "pixels":
        pixels(sys.argv[2], int(sys.argv[3]), sys.argv[4])
        sys.exit(0)
    if len(sys.argv) != 3 or sys.argv[1] not in ("write", "anchor"):
        sys.exit(__doc__)
    (write if sys.argv[1] == "write" else anchor)(sys.argv[2])
