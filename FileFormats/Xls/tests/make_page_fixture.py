#!/usr/bin/python3
"""Writes the page fixture: the cell-painting sheet of make_paint_fixture.py
and a second sheet of words, on a US Letter page style of margins 0 without
header or footer at 100 %, saved by LibreOffice as BIFF8 (page.xls).
LibreOffice then prints that XLS to PDF; pdftoppm renders each page at
96 dpi (page-N.png) and page.words.tsv holds the page count and pdftotext's
words of each page (page number, tab, word).

usage: make_page_fixture.py OUTDIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import fods_to_xls  # noqa: E402
import make_paint_fixture as paint  # noqa: E402

PAGE_LAYOUT = ('<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21.59cm" '
               'fo:page-height="27.94cm" style:print-orientation="portrait" fo:margin-top="0cm" '
               'fo:margin-bottom="0cm" fo:margin-left="0cm" fo:margin-right="0cm" style:scale-to="100%" '
               'style:print="objects charts drawings zero-values"/>'
               '<style:header-style/><style:footer-style/></style:page-layout>')
MASTER = ('<office:master-styles><style:master-page style:name="Default" style:page-layout-name="pm1">'
          '<style:header style:display="false"/><style:footer style:display="false"/></style:master-page>'
          '</office:master-styles>')


def second_sheet():
    rows = [paint.row([paint.cell("Second sheet words"), paint.cell(), paint.cell(), paint.cell("quarterly")]),
            paint.row([paint.cell()]),
            paint.row([paint.cell("north"), paint.cell(number=42), paint.cell("south"), paint.cell(number=7)])]
    return ('<table:table table:name="Second"><table:table-column table:style-name="col" '
            'table:number-columns-repeated="6"/>%s</table:table>' % "".join(rows))


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    styles = paint.style_xml().replace("<office:automatic-styles>", "<office:automatic-styles>" + PAGE_LAYOUT, 1)
    fods_to_xls.convert(paint.NS, paint.sheet() + second_sheet(), "page", out_dir, styles + MASTER)
    print_reference(out_dir, "page", lambda w: w.translate(paint.BIDI_MARKS))


def print_reference(out_dir, name, clean=lambda w: w):
    """LibreOffice prints out_dir/NAME.xls to PDF: NAME-N.png of each page at
    96 dpi and NAME.words.tsv with the page count and each page's words."""
    work = tempfile.mkdtemp()
    try:
        shutil.copy(os.path.join(out_dir, name + ".xls"), os.path.join(work, name + ".xls"))
        subprocess.run(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + work + "/p",
                        "--convert-to", "pdf", "--outdir", work, os.path.join(work, name + ".xls")], check=True,
                       capture_output=True)
        pdf = os.path.join(work, name + ".pdf")
        info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True, text=True).stdout
        pages = int([line.split()[-1] for line in info.splitlines() if line.startswith("Pages:")][0])
        with open(os.path.join(out_dir, name + ".words.tsv"), "w", encoding="utf-8") as f:
            f.write("pages\t%d\n" % pages)
            for n in range(1, pages + 1):
                subprocess.run(["pdftoppm", "-r", "96", "-f", str(n), "-l", str(n), "-png", "-singlefile", pdf,
                                os.path.join(out_dir, "%s-%d" % (name, n))], check=True)
                words = subprocess.run(["pdftotext", "-f", str(n), "-l", str(n), pdf, "-"], check=True,
                                       capture_output=True, text=True).stdout.split()
                for w in words:
                    f.write("%d\t%s\n" % (n, clean(w)))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "fixtures"))
