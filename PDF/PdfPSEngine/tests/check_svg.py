#!/usr/bin/env python3
"""Judges SVG pages of a PDF against independent tools. Usage:
check_svg.py PDF DPI DECORATED_LIST SVG... ; prints one line of figures:
precision recall f1 min_ssim, where precision and recall are those of the
words carrying text-decoration against DECORATED_LIST ('-' for none), f1 is
the bag-of-words F1 of the SVG text against pdftotext, and min_ssim the
lowest blurred SSIM of rsvg-convert against mutool draw over the pages
(pdftoppm instead when VK_SVG_REFERENCE=pdftoppm)."""
import collections
import os
import re
import subprocess
import sys
import tempfile

from lxml import etree
from PIL import Image, ImageFilter

SVG_NS = "{http://www.w3.org/2000/svg}"


def words_of(text):
    return re.findall(r"\w+", text)


def svg_words(path):
    """Words of the page as a text extractor reads them: characters grouped
    by baseline and ordered by x, spaces that overlap the character before
    them or lie on the next one dropped (drawn under an underline, not
    between words); and the
    words with a decorated character."""
    tree = etree.parse(path)
    chars = []  # (baseline, x, end, char, decorated, size)
    for text in tree.iter(SVG_NS + "text"):
        m = re.search(r"matrix\(([^)]*)\)", text.get("transform") or "")
        mat = [float(v) for v in m.group(1).split(",")] if m else [1, 0, 0, 1, 0, 0]
        size = float(text.get("font-size") or "12") * abs(mat[3] or 1)
        for s in text.iter(SVG_NS + "tspan"):
            xs = [float(v) for v in (s.get("x") or "").split()]
            ys = [float(v) for v in (s.get("y") or "").split()]
            d = s.get("text-decoration") or ""
            deco = "underline" in d or "line-through" in d
            body = s.text or ""
            for i, c in enumerate(body):
                if i >= len(xs):
                    break
                x = mat[0] * xs[i] + mat[4]
                y = mat[3] * ys[min(i, len(ys) - 1)] + mat[5]
                end = mat[0] * xs[i + 1] + mat[4] if i + 1 < len(xs) else x + 0.5 * size
                chars.append((round(y), x, end, c, deco, size))
    lines = collections.defaultdict(list)
    for ch in chars:
        lines[ch[0]].append(ch)
    full, marks = "", []
    for y in sorted(lines):
        prev_end = None
        row = sorted(lines[y], key=lambda t: t[1])
        for k, (_, x, end, c, deco, size) in enumerate(row):
            if c.isspace():
                if prev_end is not None and x < prev_end - 0.5:
                    continue
                nxt = next((t for t in row[k + 1:] if not t[3].isspace()), None)
                if nxt is not None and nxt[1] - x < 0.15 * size:
                    continue
                full += " "
                marks.append(False)
                prev_end = None
                continue
            full += c
            marks.append(deco)
            prev_end = end
        full += " "
        marks.append(False)
    decorated = set()
    for m in re.finditer(r"\w+", full):
        if any(marks[m.start():m.end()]):
            decorated.add(m.group(0))
    return words_of(full), decorated


def block_ssim(a, b, block=64):
    """Mean SSIM over blocks, so a few words do not drown in white paper;
    each block blurred again on its own, as the figure always was."""
    import numpy
    a = a.convert("L").filter(ImageFilter.GaussianBlur(2))
    b = b.convert("L").resize(a.size).filter(ImageFilter.GaussianBlur(2))
    w, h = a.size
    boxes = [(x, y, x + block, y + block) for y in range(0, h - block + 1, block)
             for x in range(0, w - block + 1, block)]
    if not boxes:
        return 1.0

    # The statistics of all blocks at once rather than over pixel lists.
    def blocks(img):
        return numpy.stack([numpy.asarray(img.crop(box).filter(ImageFilter.GaussianBlur(2)), dtype=numpy.float64)
                            .ravel() for box in boxes])

    pa, pb = blocks(a), blocks(b)
    n = block * block
    ma, mb = pa.sum(axis=1) / n, pb.sum(axis=1) / n
    da, db = pa - ma[:, None], pb - mb[:, None]
    va = (da * da).sum(axis=1) / n
    vb = (db * db).sum(axis=1) / n
    cov = (da * db).sum(axis=1) / n
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    scores = ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2))
    return float(scores.sum()) / len(boxes)


def main():
    pdf, dpi, expected_path, svgs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    tmp = tempfile.mkdtemp()
    bag_svg = collections.Counter()
    decorated = set()
    min_ssim = 1.0
    # The reference pages in one run.
    if os.environ.get("VK_SVG_REFERENCE") == "pdftoppm":
        for i in range(1, len(svgs) + 1):
            subprocess.run(["pdftoppm", "-r", dpi, "-f", str(i), "-l", str(i), "-singlefile", "-png", pdf,
                            os.path.join(tmp, "ref%d" % i)], check=True, stderr=subprocess.DEVNULL)
    else:
        subprocess.run(["mutool", "draw", "-q", "-r", dpi, "-o", os.path.join(tmp, "ref%d.png"), pdf,
                        "1-%d" % len(svgs)], check=True, stderr=subprocess.DEVNULL)
    for i, svg in enumerate(svgs, 1):
        words, deco = svg_words(svg)
        bag_svg.update(words)
        decorated |= deco
        ours = os.path.join(tmp, "ours%d.png" % i)
        ref = os.path.join(tmp, "ref%d.png" % i)
        subprocess.run(["rsvg-convert", "-o", ours, svg], check=True, stderr=subprocess.DEVNULL)
        ours_img = Image.new("RGB", Image.open(ours).size, "white")
        ours_img.paste(Image.open(ours).convert("RGBA"), mask=Image.open(ours).convert("RGBA"))
        min_ssim = min(min_ssim, block_ssim(Image.open(ref), ours_img))
    text = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], check=True, capture_output=True).stdout.decode()
    bag_ref = collections.Counter(words_of(text))
    common = sum((bag_svg & bag_ref).values())
    p = common / max(1, sum(bag_svg.values()))
    r = common / max(1, sum(bag_ref.values()))
    f1 = 2 * p * r / (p + r) if p + r else 0.0
    if expected_path != "-":
        expected = set(open(expected_path).read().split())
        tp = len(decorated & expected)
        prec = tp / max(1, len(decorated))
        rec = tp / max(1, len(expected))
    else:
        prec = rec = 1.0
    print("%.4f %.4f %.4f %.4f" % (prec, rec, f1, min_ssim))


main()
