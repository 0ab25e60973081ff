#!/usr/bin/python3
"""Writes the cell-painting fixture: a flat ODS sheet of fills, borders,
aligned, spilling and wrapped texts and a merged range, which LibreOffice
saves as BIFF8 (paint.xls). LibreOffice then prints that XLS to PDF and
pdftoppm renders page 1 at 96 dpi (paint.png); paint.fills.tsv lists the
solid fills (row, column, RRGGBB, 0-based), paint.words.tsv the page
count and pdftotext's words of page 1 and paint.bbox.tsv their centres in
pixels.

usage: make_paint_fixture.py OUTDIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import fods_to_xls  # noqa: E402

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"')

# pdftotext wraps right-to-left words in embedding marks, and its boxes hold
# them in visual order: both are given back as written.
BIDI_MARKS = {c: None for c in (0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E)}


def logical(word):
    word = word.translate(BIDI_MARKS)
    return word[::-1] if any(0x0590 <= ord(c) <= 0x08FF for c in word) else word

FILLS = [(0, 0, "FF0000"), (0, 1, "00B050"), (0, 2, "0070C0"), (0, 3, "FFFF00"), (0, 4, "7030A0")]

STYLES = {
    # name: (cell properties, paragraph properties)
    "fill%d" % i: ('fo:background-color="#%s"' % c, "") for i, (_, _, c) in enumerate(FILLS)
}
STYLES.update({
    "thin": ('fo:border="0.74pt solid #000000"', ""),
    "thick": ('fo:border="2.49pt solid #C00000"', ""),
    "dashed": ('fo:border="0.74pt dashed #0070C0"', ""),
    "diagonal": ('style:diagonal-tl-br="0.74pt solid #000000" style:diagonal-bl-tr="0.74pt solid #000000"', ""),
    "left": ("", 'fo:text-align="start"'),
    "centre": ("", 'fo:text-align="center"'),
    "right": ("", 'fo:text-align="end"'),
    "wrap": ('fo:wrap-option="wrap" style:vertical-align="top"', ""),
    "bottom": ('style:vertical-align="bottom"', ""),
    "merged": ('fo:background-color="#DDEBF7" style:vertical-align="middle"', 'fo:text-align="center"'),
    "indent": ("", 'fo:text-align="start" fo:margin-left="0.3cm"'),
    "hebrew": ("", ""),
})


def style_xml():
    out = ['<office:automatic-styles>',
           '<style:style style:name="col" style:family="table-column">'
           '<style:table-column-properties style:column-width="2.3cm"/></style:style>',
           '<style:style style:name="tall" style:family="table-row">'
           '<style:table-row-properties style:row-height="1.6cm" style:use-optimal-row-height="false"/>'
           '</style:style>',
           '<style:style style:name="row" style:family="table-row">'
           '<style:table-row-properties style:row-height="0.6cm" style:use-optimal-row-height="false"/>'
           '</style:style>',
           '<style:style style:name="bold" style:family="text"><style:text-properties fo:font-weight="bold" '
           'fo:color="#C00000"/></style:style>']
    for name, (cell, para) in STYLES.items():
        out.append('<style:style style:name="%s" style:family="table-cell">' % name)
        if cell:
            out.append('<style:table-cell-properties %s/>' % cell)
        if para:
            out.append('<style:paragraph-properties %s/>' % para)
        out.append('</style:style>')
    out.append('</office:automatic-styles>')
    return "".join(out)


def cell(text=None, style=None, number=None, span=None):
    attrs = ""
    if style:
        attrs += ' table:style-name="%s"' % style
    if span:
        attrs += ' table:number-columns-spanned="%d" table:number-rows-spanned="%d"' % span
    if number is not None:
        return '<table:table-cell%s office:value-type="float" office:value="%s"><text:p>%s</text:p></table:table-cell>' % (
            attrs, number, number)
    if text is None:
        return '<table:table-cell%s/>' % attrs
    return '<table:table-cell%s office:value-type="string"><text:p>%s</text:p></table:table-cell>' % (attrs, text)


def covered(n=1):
    return '<table:covered-table-cell/>' * n


def row(cells, style="row", hidden=False):
    shown = ' table:visibility="collapse"' if hidden else ""
    return '<table:table-row table:style-name="%s"%s>%s</table:table-row>' % (style, shown, "".join(cells))


def sheet():
    rows = [
        row([cell("R", "fill0"), cell("G", "fill1"), cell("B", "fill2"), cell("Y", "fill3"), cell("P", "fill4")]),
        row([cell()]),
        row([cell(), cell("thin", "thin"), cell(), cell("thick", "thick"), cell(), cell("dash", "dashed")]),
        row([cell()]),
        row([cell("Left", "left"), cell("Centre", "centre"), cell("Right", "right"), cell(number=12345),
             cell("General")]),
        row([cell()]),
        row([cell("This text spills over the empty neighbours"), cell(), cell(), cell(), cell(), cell("stop")]),
        row([cell()]),
        row([cell(), cell("wrapped words in a narrow cell", "wrap"), cell(), cell("bottom", "bottom"),
             cell(), cell("", "diagonal")], "tall"),
        row([cell()]),
        row([cell(), cell("merged range", "merged", span=(3, 2)), covered(2)]),
        row([cell(), covered(3)]),
        row([cell()]),
        row([cell("hidden row text")], hidden=True),
        row([cell("indented", "indent"), cell(), cell('plain <text:span text:style-name="bold">bold</text:span> tail'),
             cell(), cell("שלום עולם", "hebrew")]),
        row([cell()]),
        row([cell(), cell(), cell(), cell(), cell("مرحبا بالعالم", "hebrew")]),
    ]
    return ('<table:table table:name="Paint"><table:table-column table:style-name="col" '
            'table:number-columns-repeated="8"/>%s</table:table>' % "".join(rows))


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    fods_to_xls.convert(NS, sheet(), "paint", out_dir, style_xml())
    # LibreOffice's own print of the saved XLS is the judge.
    work = tempfile.mkdtemp()
    try:
        shutil.copy(os.path.join(out_dir, "paint.xls"), os.path.join(work, "paint.xls"))
        subprocess.run(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + work + "/p",
                        "--convert-to", "pdf", "--outdir", work, os.path.join(work, "paint.xls")], check=True,
                       capture_output=True)
        pdf = os.path.join(work, "paint.pdf")
        subprocess.run(["pdftoppm", "-r", "96", "-f", "1", "-l", "1", "-png", "-singlefile", pdf,
                        os.path.join(out_dir, "paint")], check=True)
        info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True, text=True).stdout
        pages = [line.split()[-1] for line in info.splitlines() if line.startswith("Pages:")][0]
        words = subprocess.run(["pdftotext", "-f", "1", "-l", "1", pdf, "-"], check=True, capture_output=True,
                               text=True).stdout.split()
        with open(os.path.join(out_dir, "paint.words.tsv"), "w") as f:
            f.write("pages\t%s\n" % pages)
            for w in words:
                f.write("%s\n" % w.translate(BIDI_MARKS))
        # Word centres of page 1 in pixels at 96 dpi.
        html = os.path.join(work, "bbox.html")
        subprocess.run(["pdftotext", "-bbox", "-f", "1", "-l", "1", pdf, html], check=True)
        with open(html, encoding="utf-8") as f, open(os.path.join(out_dir, "paint.bbox.tsv"), "w") as out:
            for m in re.finditer(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>',
                                 f.read()):
                x1, y1, x2, y2 = (float(v) * 96 / 72 for v in m.groups()[:4])
                out.write("%s\t%.2f\t%.2f\n" % (logical(m.group(5)), (x1 + x2) / 2, (y1 + y2) / 2))
    finally:
        shutil.rmtree(work)
    with open(os.path.join(out_dir, "paint.fills.tsv"), "w") as f:
        for r, c, colour in FILLS:
            f.write("%d\t%d\t%s\n" % (r, c, colour))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "fixtures"))
