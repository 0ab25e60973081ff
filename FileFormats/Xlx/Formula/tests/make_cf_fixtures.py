#!/usr/bin/python3
"""Writes the conditional-format fixture: xlsxwriter writes a grid of rules,
each with its own fill; LibreOffice renders it to PDF (fixed cell sizes, no
margins) and pdftoppm to pixels. The fill found in the upper part of every
cell gives the rule LibreOffice applied there; cf_expected.tsv lists, per
cell, that rule's dxfId (-1 none).

Usage: make_cf_fixtures.py [output directory]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

import xlsxwriter

HERE = os.path.dirname(os.path.abspath(__file__))
ROWS = 12
NUMBERS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, None, 5.5]
TEXTS = ["xabcx", "apple", "ABC", "grape", None, "   ", "abcd", "b", "zz abc", "q", "Abc!", "none"]
# (column letter, values, [(options, ...)] per block); every rule its own fill.
COLUMNS = [
    ("B", NUMBERS, [[{"type": "cell", "criteria": "between", "minimum": 3, "maximum": 6}]]),
    ("C", NUMBERS, [[{"type": "cell", "criteria": "between", "minimum": 6, "maximum": 3}]]),
    ("D", NUMBERS, [[{"type": "cell", "criteria": "not between", "minimum": 3, "maximum": 6}]]),
    ("E", NUMBERS, [[{"type": "cell", "criteria": "equal to", "value": 5}]]),
    ("F", NUMBERS, [[{"type": "cell", "criteria": "greater than", "value": 7}]]),
    ("G", NUMBERS, [[{"type": "cell", "criteria": "less than", "value": 4}]]),
    ("H", NUMBERS, [[{"type": "cell", "criteria": "greater than or equal to", "value": 7}]]),
    ("I", NUMBERS, [[{"type": "cell", "criteria": "less than or equal to", "value": 4}]]),
    ("J", TEXTS, [[{"type": "text", "criteria": "containing", "value": "abc"}]]),
    ("K", TEXTS, [[{"type": "text", "criteria": "not containing", "value": "abc"}]]),
    ("L", TEXTS, [[{"type": "blanks"}]]),
    ("M", TEXTS, [[{"type": "no_blanks"}]]),
    ("N", NUMBERS, [[{"type": "formula", "criteria": "=N2>5"}]]),
    ("O", NUMBERS, [[{"type": "formula", "criteria": "=MOD($B2,3)=0"}]]),
    # Two rules in one block, the first stops; then a block of higher priority.
    ("P", NUMBERS, [[{"type": "cell", "criteria": "greater than", "value": 2, "stop_if_true": True},
                     {"type": "cell", "criteria": "greater than", "value": 5}],
                    [{"type": "cell", "criteria": "greater than", "value": 8}]]),
    # Kinds the evaluator leaves out: they stay unformatted here.
    ("Q", NUMBERS, [[{"type": "top", "value": 3}]]),
    ("R", NUMBERS, [[{"type": "average", "criteria": "above"}]]),
    ("S", NUMBERS, [[{"type": "duplicate"}]]),
]
LEFT_OUT = "QRS"
PALETTE = ["#FF0000", "#00C000", "#0000FF", "#FFC000", "#FF00FF", "#00C0C0", "#800000", "#008000",
           "#000080", "#808000", "#800080", "#008080", "#FF8080", "#80FF80", "#8080FF", "#C0C000",
           "#C000C0", "#00FFFF", "#FF8000", "#8000FF", "#0080FF"]


def build(path):
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet("Grid")
    ws.set_margins(0, 0, 0, 0)
    ws.set_paper(9)
    ws.set_landscape()
    ws.fit_to_pages(1, 1)
    ws.hide_gridlines(2)
    centre = wb.add_format({"align": "center", "valign": "vcenter", "font_size": 8})
    ws.set_column(0, 0, 5, centre)
    ws.set_column(1, len(COLUMNS), 7, centre)
    for r in range(ROWS + 1):
        ws.set_row(r, 24, centre)
    ws.write(0, 0, "r", centre)
    colours = iter(PALETTE)
    rules = []
    for c, (letter, values, blocks) in enumerate(COLUMNS, start=1):
        ws.write(0, c, "c" + letter, centre)
        for r, v in enumerate(values, start=1):
            if v is not None:
                ws.write(r, c, v, centre)
        for block in blocks:
            for options in block:
                colour = next(colours)
                opts = dict(options)
                opts["format"] = wb.add_format({"bg_color": colour, "pattern": 1})
                ws.conditional_format("%s2:%s%d" % (letter, letter, ROWS + 1), opts)
                rules.append((letter, colour))
    for r in range(1, ROWS + 1):
        ws.write(r, 0, "r%d" % (r + 1), centre)
    wb.close()
    return rules


def dxf_colours(path):
    """dxfId -> fill colour, from the styles part xlsxwriter wrote."""
    with zipfile.ZipFile(path) as z:
        styles = z.read("xl/styles.xml").decode("utf-8")
    dxfs = re.search(r"<dxfs[^>]*>(.*)</dxfs>", styles, re.S).group(1)
    out = []
    for dxf in re.findall(r"<dxf>(.*?)</dxf>", dxfs, re.S):
        m = re.search(r'bgColor rgb="FF([0-9A-F]{6})"', dxf)
        out.append(m.group(1) if m else None)
    return out


def render(path, work):
    profile = tempfile.mkdtemp(prefix="cf_lo_")
    try:
        subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", "pdf",
                        "--outdir", work, path], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=300)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    pdf = os.path.join(work, os.path.splitext(os.path.basename(path))[0] + ".pdf")
    subprocess.run(["pdftoppm", "-r", "144", "-png", "-singlefile", pdf, os.path.join(work, "cf")], check=True)
    bbox = subprocess.run(["pdftotext", "-bbox", pdf, "-"], check=True, capture_output=True, text=True).stdout
    return os.path.join(work, "cf.png"), bbox


def grid_pixels(path, work):
    """LibreOffice's first page of a grid whose columns are labelled "cX" and
    rows "rN": the RGB image at 144 dpi, its scale from points, the x centre
    of each column label and (y centre, height) of each row label, in points."""
    png, bbox = render(path, work)
    from PIL import Image
    image = Image.open(png).convert("RGB")
    words = re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                       bbox)
    xs, ys = {}, {}
    for x0, y0, x1, y1, word in words:
        if re.fullmatch(r"c[A-Z]", word):
            xs[word[1]] = (float(x0) + float(x1)) / 2
        if re.fullmatch(r"r\d+", word):
            ys[int(word[1:])] = ((float(y0) + float(y1)) / 2, float(y1) - float(y0))
    return image, 144 / 72.0, xs, ys


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "fixtures")
    os.makedirs(outdir, exist_ok=True)
    path = os.path.join(outdir, "cf.xlsx")
    build(path)
    colours = dxf_colours(path)
    work = tempfile.mkdtemp(prefix="cf_fix_")
    try:
        image, scale, xs, ys = grid_pixels(path, work)
        with open(os.path.join(outdir, "cf_expected.tsv"), "w") as f:
            f.write("# cell\tdxfId of the fill LibreOffice painted (-1 none)\tleft out\n")
            for letter, _, _ in COLUMNS:
                for r in range(2, ROWS + 2):
                    y = ys[r][0]
                    pitch = ys[3][0] - ys[2][0]
                    # Above the centred text, inside the cell.
                    px = image.getpixel((int(xs[letter] * scale), int((y - pitch * 0.33) * scale)))
                    hexed = "%02X%02X%02X" % px
                    found = colours.index(hexed) if hexed in colours else -1
                    f.write("%s%d\t%d\t%d\n" % (letter, r, found, 1 if letter in LEFT_OUT else 0))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
