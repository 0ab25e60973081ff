#!/usr/bin/env python3
"""Draws pages with tight leading, first-line indents, two columns and drop
capitals for the margin-chain and drop-capital checks of the layout pass,
and writes beside each PNG a plain summary of its truth (top-down, x1 y1
exclusive):
  size W H
  column x0 y0 x1 y1
  line <id> <paragraph> <column> x0 y0 x1 y1 <start>
      start: 0 flush with the column edge, 1 indented, 2 beside a drop capital
  dropcap x0 y0 x1 y1
Usage: layout_chain_pages.py <truth.py> <out dir>"""
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

# name, font, size pt, dpi, columns, page inches, leading (em), drop capitals, seed
PAGES = [
    ("tight-one-column", "liberation-serif", 11, 300, 1, (5.0, 5.0), 1.05, False, 71),
    ("tight-two-columns", "dejavu-serif", 10, 300, 2, (7.0, 6.0), 1.05, False, 72),
    ("tight-two-columns-small", "liberation-sans", 9, 200, 2, (7.0, 6.0), 1.1, False, 73),
    ("drop-caps", "liberation-serif", 11, 300, 1, (5.0, 6.0), 1.15, True, 74),
    ("drop-caps-two-columns", "dejavu-sans", 10, 300, 2, (7.0, 6.0), 1.15, True, 75),
]


def draw_page(out, name, font_name, size_pt, dpi, ncol, page_in, leading, drop, seed, sources):
    rng = np.random.default_rng(seed)
    w, h = int(page_in[0] * dpi), int(page_in[1] * dpi)
    img = Image.new("L", (w, h), 255)
    d = ImageDraw.Draw(img)
    px = size_pt * dpi / 72.0
    font = ImageFont.truetype(sources.font_path(font_name), int(round(px)))
    lead = px * leading
    margin, gutter = int(0.5 * dpi), int(0.3 * dpi)
    colw = (w - 2 * margin - (ncol - 1) * gutter) // ncol
    space = font.getlength(" ")
    columns, lines, caps = [], [], []
    para = 0
    for col in range(ncol):
        x0 = margin + col * (colw + gutter)
        x1 = x0 + colw
        columns.append([x0, margin, x1, h - margin])
        y = margin + px * 0.8  # first baseline
        while y + px * 0.3 < h - margin:
            words = sources.paragraph_words(rng, 0.05)
            beside = 0
            start_x = x0 + px * 1.5  # first-line indent
            if drop:
                letter = words[0][0].upper()
                words[0] = words[0][1:] or "a"
                # The capital's top at the first line's cap height, its foot on the third baseline.
                cap = font.getbbox("H", anchor="ls")
                cap_h = -cap[1]
                probe = ImageFont.truetype(sources.font_path(font_name), 200)
                pb = probe.getbbox(letter, anchor="ls")
                size = int(round(200 * (2 * lead + cap_h) / max(1, -pb[1])))
                big = ImageFont.truetype(sources.font_path(font_name), size)
                if y + 2 * lead + px * 0.3 >= h - margin:
                    break
                d.text((x0, y + 2 * lead), letter, font=big, fill=0, anchor="ls")
                box = d.textbbox((x0, y + 2 * lead), letter, font=big, anchor="ls")
                caps.append(list(box))
                start_x = box[2] + px * 0.3
                beside = 3
            i = 0
            first = True
            while i < len(words) and y + px * 0.3 < h - margin:
                lx = start_x if (first or beside > 0) else x0
                kind = 2 if beside > 0 else (1 if first and not drop else 0)
                line, width = [], 0.0
                while i < len(words):
                    ww = font.getlength(words[i])
                    if line and lx + width + space + ww > x1:
                        break
                    width += (space if line else 0) + ww
                    line.append(words[i])
                    i += 1
                text = " ".join(line)
                d.text((lx, y), text, font=font, fill=0, anchor="ls")
                b = d.textbbox((lx, y), text, font=font, anchor="ls")
                lines.append([len(lines), para, col] + list(b) + [kind])
                first = False
                beside -= 1
                y += lead
            para += 1
            if drop:
                while beside > 0:  # a paragraph shorter than its capital
                    y += lead
                    beside -= 1
            y += lead * 0.5
    img.point(lambda v: 0 if v < 128 else 255).save(os.path.join(out, name + ".png"))
    with open(os.path.join(out, name + ".txt"), "w") as f:
        f.write("size %d %d\n" % (w, h))
        for c in columns:
            f.write("column %d %d %d %d\n" % tuple(c))
        for l in lines:
            f.write("line %d %d %d %d %d %d %d %d\n" % tuple(l))
        for c in caps:
            f.write("dropcap %d %d %d %d\n" % tuple(c))


def main(truth, out):
    sys.path.insert(0, os.path.dirname(truth))
    from ocrtruth import sources
    os.makedirs(out, exist_ok=True)
    for p in PAGES:
        draw_page(out, *p, sources=sources)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
