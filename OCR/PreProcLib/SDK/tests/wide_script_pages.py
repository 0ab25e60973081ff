#!/usr/bin/env python3
"""Draws the wide-script check pages (horizontal lines of Han ideographs and
of Hangul syllables in Noto CJK and WenQuanYi) with the OCR test-page tool's
renderer, and writes beside each PNG a plain summary (top-down pixels, x1 y1
exclusive):
  size W H
  script han|hangul
  glyph <line> x0 y0 x1 y1      every character's ink box
Usage: wide_script_pages.py <truth.py> <out dir>"""
import os
import sys

import numpy as np

NOTO_SANS = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
NOTO_SERIF = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"
WQY = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
# Common Hangul syllables; words of two to five of them, spaced as Korean is.
HANGUL = (
    "가각간갈감강개거건걸검것게겨결경계고곳공과관광교구국군권귀규그극근글금기길김까나난날남내너네년노누눈는늘"
    "다단달담당대더도독동되된될두드들등디따때또라란람랑래러런럼레려력로록론료루류르른를름리린마만많말맞매머먼"
    "메면명모목몸못무문물미민바박반받발밤방배백번법변보복본부북분불비사산살상새생서석선설성세소속손수순술시식신"
    "실심아안알압앞애야약양어언얼업없에여역연열영예오온올와완왕외요용우운울원월위유육으은을음의이인일임입있자작"
    "잔장재저적전점정제조존종좋주죽준중즈지직진질집차착찬참창책처천철청체초최추축출치친카케코크키타탁태터토통트"
    "특파판편평포표프피하학한할함합항해했행향허현형호화환활회후흐히")
PAGES = [
    ("noto-sans-han", NOTO_SANS, "han", 12, 61),
    ("noto-serif-han", NOTO_SERIF, "han", 12, 62),
    ("wqy-han", WQY, "han", 12, 63),
    ("noto-sans-hangul", NOTO_SANS, "hangul", 12, 64),
    ("noto-serif-hangul", NOTO_SERIF, "hangul", 12, 65),
    ("wqy-hangul", WQY, "hangul", 12, 66),
]


def line_words(rng, script, chars, per_line):
    """The words of one line: a run of ideographs (Chinese and Japanese set
    no spaces), or Korean words of two to five syllables."""
    if script == "han":
        return ["".join(chars[int(rng.integers(0, len(chars)))] for _ in range(per_line))]
    words, used = [], 0
    while used < per_line - 2:
        n = int(rng.integers(2, 6))
        n = min(n, per_line - used)
        words.append("".join(HANGUL[int(rng.integers(0, len(HANGUL)))] for _ in range(n)))
        used += n + 1
    return words


def main(truth, out):
    sys.path.insert(0, os.path.dirname(os.path.abspath(truth)))
    from ocrtruth import degrade, render, sources
    os.makedirs(out, exist_ok=True)
    names = []
    for name, path, script, size_pt, seed in PAGES:
        if not os.path.exists(path):
            continue
        rng = np.random.default_rng(seed)
        dpi = 300
        page = render.Page(int(5.0 * dpi), int(4.0 * dpi), dpi)
        px = page.pt_px(size_pt)
        margin = 0.4 * dpi
        per_line = int((page.w - 2 * margin) / (px * 1.05))
        y = margin
        while y + px * 1.6 < page.h - margin:
            words = line_words(rng, script, sources.CJK_CHARS, per_line)
            page.line_of_words(words, path, px, margin, y + px * 0.88, 0.0, 0, 0)
            y += px * 1.6
        base = os.path.join(out, name)
        degrade.write_image((255 - page.cov).astype(np.uint8), base + ".png", True)
        with open(base + ".txt", "w") as o:
            o.write("size %d %d\n" % (page.w, page.h))
            o.write("script %s\n" % script)
            for g in page.glyphs:
                o.write("glyph %d %d %d %d %d\n" % (g["line"], g["box"][0], g["box"][1], g["box"][2], g["box"][3]))
        names.append(name)
    with open(os.path.join(out, "pages.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
