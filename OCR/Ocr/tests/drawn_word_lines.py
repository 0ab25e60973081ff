#!/usr/bin/python3
"""Lines of words as a word processor's PDF gives them, drawn by pdftoppm in
anti-aliased grey, and a reading of them scored word by word.

    drawn_word_lines.py draw BASE FONT.ttf SIZE_PT DPI KIND
    drawn_word_lines.py score BASE READING.txt

draw writes BASE.pdf (reportlab), BASE.png (pdftoppm -gray) and BASE.truth
(pdftotext of the PDF). KIND: "numbered" (word100 word101 ...), "table"
("57. item16 row16" ... in a ruled table), "cells" ("row1 col0 row1 col1
row1 col2" ... in a ruled table) or "prose" (a fixed Latin filler).
score prints the truth's word count, the truth's words the reading lacks (as
bags of words), and up to five words it lacks and five it reads instead.
"""
import collections
import subprocess
import sys

PROSE = ("Lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et "
         "dolore magna aliqua").split()


def table(page, size, columns, cells):
    """Rows of a ruled table, placed as a word processor sets it (rows 13.1
    and 13.2 pt apart in turn, half-point rules); cells(k) gives row k's
    (x, text) pieces."""
    page.setLineWidth(0.5)
    tops = [72.0]
    while len(tops) < 44:
        tops.append(tops[-1] + (13.1 if len(tops) % 2 else 13.2))
    for top in tops:
        page.line(84.45, 792 - top, 516.45, 792 - top)
    for x in columns:
        page.line(x, 792 - tops[0], x, 792 - tops[-1])
    for k, top in enumerate(tops[:-1]):
        y = 792 - top - 0.35 - 0.891 * size
        for x, text in cells(k):
            page.drawString(x, y, text)


def numbered_rows(k):
    """A numbered list in two columns: "57. item16 | row16"."""
    return [(90.1, '%d.' % (57 + k)), (108.1, 'item%d' % (16 + k)), (306.1, 'row%d' % (16 + k))]


def coded_rows(k):
    """Three columns of codes: "row1 col0 | row1 col1 | row1 col2"."""
    return [(90.1 + 144 * c, 'row%d col%d' % (k + 1, c)) for c in range(3)]


def draw(base, font, size, dpi, kind):
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas
    pdfmetrics.registerFont(TTFont('Face', font))
    page = canvas.Canvas(base + '.pdf', pagesize=(612, 792))
    page.setFont('Face', size)
    y, n = 740.0, 100
    if kind == 'table':
        table(page, size, (84.45, 300.45, 516.45), numbered_rows)
        y = 0
    elif kind == 'cells':
        table(page, size, (84.45, 228.45, 372.45, 516.45), coded_rows)
        y = 0
    while y > 72:
        if kind == 'numbered':
            words = ['word%d' % (n + i) for i in range(6)]
        else:
            words = [PROSE[(n + i) % len(PROSE)] for i in range(11)]
        page.drawString(72, y, ' '.join(words))
        n += len(words)
        y -= size * 1.25
    page.save()
    subprocess.run(['pdftoppm', '-r', str(dpi), '-gray', '-singlefile', '-png', base + '.pdf', base], check=True)
    subprocess.run(['pdftotext', '-layout', base + '.pdf', base + '.truth'], check=True)


def score(base, reading):
    truth = collections.Counter(open(base + '.truth', encoding='utf-8').read().split())
    read = collections.Counter(open(reading, encoding='utf-8', errors='replace').read().split())
    # As bags (the page judge's measure): the order of lines plays no part.
    missed, extra = truth - read, read - truth
    print(sum(truth.values()), sum(missed.values()), 'lacks', ' '.join(sorted(missed)[:5]), 'reads',
          ' '.join(sorted(extra)[:5]))


def main():
    if len(sys.argv) == 7 and sys.argv[1] == 'draw':
        draw(sys.argv[2], sys.argv[3], float(sys.argv[4]), int(sys.argv[5]), sys.argv[6])
    elif len(sys.argv) == 4 and sys.argv[1] == 'score':
        score(sys.argv[2], sys.argv[3])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main())
