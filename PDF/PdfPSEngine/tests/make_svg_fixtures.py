#!/usr/bin/env python3
"""Fixtures for SVG output, written into the folder given: hand-written
pages (pikepdf) with drawn underlines, strike lines, boxes, other-colour
and thick lines, URI and go-to link annotations and hostile URIs; and a
LibreOffice Writer document written as flat ODT and exported to PDF, with
the words it decorates listed in decorated.txt; lines.pdf, lines of one
text object (some words apart by gaps only, no space glyph); and
paragraphs.pdf, justified paragraphs from python3-reportlab."""
import os
import subprocess
import sys

import pikepdf

OUT = sys.argv[1]
STAMP = os.path.join(OUT, "stamp-4")
if os.path.exists(STAMP):
    sys.exit(0)
os.makedirs(OUT, exist_ok=True)


def page_pdf(path, content, links=(), size=(612, 792)):
    pdf = pikepdf.new()
    font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica))
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, size[0], size[1]],
                              Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font)),
                              Contents=pdf.make_stream(content.encode("latin-1")))
    pdf.pages.append(pikepdf.Page(page))
    annots = []
    for rect, action in links:
        annots.append(pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Link,
                                                           Rect=rect, Border=[0, 0, 0], A=action)))
    if annots:
        pdf.pages[0].obj.Annots = pikepdf.Array(annots)
    pdf.save(path)


def uri(text):
    return pikepdf.Dictionary(S=pikepdf.Name.URI, URI=pikepdf.String(text))


# Words at 12 pt Helvetica; "word" is about 25 pt wide. Lines are thin
# filled rectangles as LibreOffice draws them.
W = 25.3
cases = []
cases.append("BT /F1 12 Tf 72 700 Td (under) Tj ET 72 698.2 %.1f 0.6 re f" % 28.7)          # underline
cases.append("BT /F1 12 Tf 72 660 Td (struck) Tj ET 72 663.2 31.4 0.6 re f")               # line-through
cases.append("BT /F1 12 Tf 72 620 Td (other) Tj ET 1 0 0 rg 72 618.2 28 0.6 re f 0 g")      # other colour
cases.append("BT /F1 12 Tf 72 580 Td (thick) Tj ET 72 575.5 26 2.5 re f")                  # thicker than H/6
cases.append("BT /F1 12 Tf 72 540 Td (boxed) Tj ET 70 536 36 0.5 re f 70 551 36 0.5 re f "
             "70 536 0.5 15.5 re f 105.5 536 0.5 15.5 re f")  # a box of four lines
cases.append("BT /F1 12 Tf 72 500 Td (two words) Tj ET 72 498.2 54 0.6 re f")             # over a space
cases.append("BT /F1 12 Tf 72 460 Td (a  b) Tj ET 79 458.2 6 0.6 re f")                     # lone spaces
page_pdf(os.path.join(OUT, "drawn_lines.pdf"), "\n".join(cases) + "\n")

links = [
    ([70, 695, 110, 712], uri("https://example.com/q?a=1&b=\"2\"<3>")),
    ([70, 655, 110, 672], uri("javascript:alert(1)")),
    ([70, 615, 110, 632], pikepdf.Dictionary(S=pikepdf.Name.GoTo, D=pikepdf.Array([0, pikepdf.Name.Fit]))),
    ([70, 575, 110, 592], uri("mailto:x@example.com\x01\x7f")),
]
content = "".join("BT /F1 12 Tf 72 %d Td (link%d) Tj ET\n" % (700 - 40 * i, i) for i in range(4))
content += "0 0 1 rg 72 500 30 20 re f\n"
links.append(([70, 495, 110, 525], uri("relative/page.html")))
page_pdf(os.path.join(OUT, "links.pdf"), content, links)

# Clip nesting deeper than the link pass's stack.
deep = "q 0 0 612 792 re W n\n" * 200 + "BT /F1 12 Tf 72 700 Td (deep) Tj ET\n" + "Q\n" * 200
# One text object, one font: its lines end up in one span.
page_pdf(os.path.join(OUT, "lines.pdf"),
         "BT /F1 14 Tf 18 TL 72 700 Td (First line of the text, spaces drawn.) Tj T* "
         "[(Second) -600 (line) -600 (drawn) -600 (without) -600 (spaces.)] TJ T* "
         "(Third line again with spaces) Tj T* [(Fourth) -450 (line,) -450 (gaps) -450 (only.)] TJ "
         "0 -36 Td (After a wider step.) Tj ET\n")


def reportlab_paragraphs(path):
    from reportlab.lib.enums import TA_JUSTIFY
    from reportlab.lib.pagesizes import letter
    from reportlab.lib.styles import ParagraphStyle
    from reportlab.platypus import Paragraph, SimpleDocTemplate
    style = ParagraphStyle("body", fontName="Helvetica", fontSize=12, leading=16, alignment=TA_JUSTIFY)
    text = ("Paragraph %d keeps several lines in one text object, so the reader must cut them apart "
            "and keep the spaces between its words where the justification spreads them out over the line.")
    SimpleDocTemplate(path, pagesize=letter).build([Paragraph(text % n, style) for n in range(1, 4)])


reportlab_paragraphs(os.path.join(OUT, "paragraphs.pdf"))
page_pdf(os.path.join(OUT, "deep_clips.pdf"), deep, [([70, 695, 110, 712], uri("https://example.com/deep"))])

# The Writer document: decorations LibreOffice draws as separate lines.
FODT_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'"/></office:font-face-decls>
<office:automatic-styles>
<style:style style:name="P" style:family="paragraph"><style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt"/></style:style>
<style:style style:name="PB" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/><style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt"/></style:style>
<style:style style:name="U" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
<style:style style:name="D" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-type="double" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
<style:style style:name="S" style:family="text"><style:text-properties style:text-line-through-style="solid" style:text-line-through-type="single"/></style:style>
<style:style style:name="B" style:family="text"><style:text-properties fo:border="0.5pt solid #000000"/></style:style>
<style:style style:name="R" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="#ff0000"/></style:style>
<style:style style:name="T" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-width="bold" style:text-underline-color="font-color"/></style:style>
<style:style style:name="UB" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color" fo:font-weight="bold"/></style:style>
<style:style style:name="Link" style:family="text"><style:text-properties style:text-underline-style="none"/></style:style>
</office:automatic-styles>
<office:body><office:text>
"""
words = "alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike november oscar".split()
decorated = []
paras = []
for i in range(12):
    w = words[i % len(words)]
    paras.append('<text:p text:style-name="P">Plain %s then <text:span text:style-name="U">under%d lined%d</text:span> '
                 'and <text:span text:style-name="D">double%d</text:span> and <text:span text:style-name="S">struck%d '
                 'out%d</text:span> and <text:span text:style-name="U">span%d</text:span><text:span text:style-name="UB">'
                 'joined%d</text:span> then <text:span text:style-name="B">boxed%d</text:span> '
                 '<text:span text:style-name="R">redline%d</text:span> <text:span text:style-name="T">thick%d</text:span> '
                 '<text:a xlink:type="simple" xlink:href="https://example.com/%d?x=1&amp;y=2" text:style-name="Link">'
                 'linkword%d</text:a> end.</text:p>' % ((w,) + (i,) * 12))
    # Writer's default link style underlines the link text too; its bold
    # underline stays below a sixth of the font height (the hand-written
    # page has a thicker one); the two spans make one word.
    decorated += ["under%d" % i, "lined%d" % i, "double%d" % i, "struck%d" % i, "out%d" % i,
                  "span%djoined%d" % (i, i), "thick%d" % i, "linkword%d" % i]
# A hyperlink over a picture (a small PNG, written here).
import base64
import struct
import zlib


def png(w, h):
    rows = b"".join(b"\x00" + b"".join(bytes([(x * 7) % 256, (y * 5) % 256, 128]) for x in range(w)) for y in range(h))
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


paras.append('<text:p text:style-name="P"><draw:a xlink:type="simple" xlink:href="https://example.com/picture">'
             '<draw:frame draw:name="pic" text:anchor-type="as-char" svg:width="2cm" svg:height="1.5cm">'
             '<draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame></draw:a> after picture.</text:p>'
             % base64.b64encode(png(40, 30)).decode())
with open(os.path.join(OUT, "writer.fodt"), "w") as f:
    f.write(FODT_HEAD + "\n".join(paras) + "\n</office:text></office:body></office:document>\n")
# Twenty pages of the same for the benchmark.
pages = []
for page in range(20):
    for k, para in enumerate(paras):
        pages.append(para.replace('text:style-name="P"', 'text:style-name="PB"', 1) if k == 0 and page else para)
with open(os.path.join(OUT, "writer20.fodt"), "w") as f:
    f.write(FODT_HEAD + "\n".join(pages) + "\n</office:text></office:body></office:document>\n")
with open(os.path.join(OUT, "decorated.txt"), "w") as f:
    f.write("\n".join(decorated) + "\n")
# Pages set in TeX Gyre Bonum and Latin Modern Roman, regular and bold, the
# fonts TeX documents embed (LibreOffice embeds their subsets alike).
TEX_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="TeX Gyre Bonum" svg:font-family="'TeX Gyre Bonum'"/>
<style:font-face style:name="Latin Modern Roman" svg:font-family="'Latin Modern Roman'"/></office:font-face-decls>
<office:automatic-styles>
<style:style style:name="G" style:family="paragraph"><style:text-properties style:font-name="TeX Gyre Bonum" fo:font-size="13pt"/></style:style>
<style:style style:name="L" style:family="paragraph"><style:text-properties style:font-name="Latin Modern Roman" fo:font-size="13pt"/></style:style>
<style:style style:name="W" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
</office:automatic-styles>
<office:body><office:text>
"""
tex = []
for i in range(14):
    style = "G" if i % 2 == 0 else "L"
    tex.append('<text:p text:style-name="%s">Paragraph %d sets %s in regular type, <text:span text:style-name="W">'
               'then bold words %s %s</text:span> and regular again to the end of the line.</text:p>'
               % (style, i, words[i % len(words)], words[(i + 3) % len(words)], words[(i + 5) % len(words)]))
with open(os.path.join(OUT, "texfonts.fodt"), "w") as f:
    f.write(TEX_HEAD + "\n".join(tex) + "\n</office:text></office:body></office:document>\n")
profile = os.path.join(OUT, "lo-profile")
subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", "pdf",
                "--outdir", OUT, os.path.join(OUT, "writer.fodt"), os.path.join(OUT, "writer20.fodt"),
                os.path.join(OUT, "texfonts.fodt")],
               check=True, stdout=subprocess.DEVNULL,
               stderr=subprocess.DEVNULL, timeout=300)
subprocess.run(["rm", "-rf", profile])
if not all(os.path.exists(os.path.join(OUT, n)) for n in ("writer.pdf", "writer20.pdf", "texfonts.pdf")):
    sys.exit(1)
open(STAMP, "w").close()
