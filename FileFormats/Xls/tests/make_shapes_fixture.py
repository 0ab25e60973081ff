#!/usr/bin/python3
"""Writes the shapes page fixture: one sheet of drawing objects anchored to
cells (a filled rectangle, a rounded rectangle, an ellipse, a right arrow, a
rotated rectangle, a flipped triangle, nested groups, a free-form polygon, a
line, a text box, PNG and JPEG pictures and a check box, several holding
words) and a sheet of data with an embedded column chart (title, legend,
categories) on a US Letter
page style of margins 0 without header or footer at 100 %, saved by
LibreOffice as BIFF8 (shapes.xls). LibreOffice then prints that XLS to PDF;
pdftoppm renders its pages at 96 dpi (shapes-N.png), shapes.words.tsv holds
the page count and pdftotext's words (page, tab, word).

usage: make_shapes_fixture.py OUTDIR
"""
import base64
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import fods_to_xls  # noqa: E402
from make_page_fixture import MASTER, PAGE_LAYOUT, print_reference  # noqa: E402

NS = fods_to_xls.namespaces("office", "table", "text", "draw", "chart", "form", "svg", "style", "fo", "xlink")

GRAPHICS = [
    ("grBlue", 'draw:fill="solid" draw:fill-color="#4472c4" draw:stroke="solid" svg:stroke-color="#1f3864" '
               'svg:stroke-width="0.05cm"'),
    ("grOrange", 'draw:fill="solid" draw:fill-color="#ed7d31" draw:stroke="solid" svg:stroke-color="#000000"'),
    ("grGreen", 'draw:fill="solid" draw:fill-color="#70ad47" draw:stroke="none"'),
    ("grOutline", 'draw:fill="none" draw:stroke="solid" svg:stroke-color="#c00000" svg:stroke-width="0.04cm"'),
    ("grText", 'draw:fill="solid" draw:fill-color="#ffffff" draw:stroke="solid" svg:stroke-color="#000000"'),
]


def styles():
    graphic = "".join('<style:style style:name="%s" style:family="graphic"><style:graphic-properties %s/>'
                      '</style:style>' % g for g in GRAPHICS)
    return ('<office:automatic-styles>%s<style:style style:name="col" style:family="table-column">'
            '<style:table-column-properties style:column-width="2.5cm"/></style:style>%s'
            '</office:automatic-styles>' % (PAGE_LAYOUT, graphic)) + MASTER


def end(cell):
    # Anchored to its cell, sized by itself (an end cell would stretch it).
    return ""


def custom(kind, style, width, height, cell, words="", extra=""):
    text = "<text:p>%s</text:p>" % words if words else ""
    return ('<draw:custom-shape draw:style-name="%s" svg:x="0.2cm" svg:y="0.1cm" svg:width="%scm" svg:height="%scm" '
            '%s>%s<draw:enhanced-geometry draw:type="%s" %s/></draw:custom-shape>'
            % (style, width, height, end(cell), text, kind, extra))


DATA = [("Quarter", "North", "South"), ("Spring", 10, 4), ("Summer", 12, 7), ("Autumn", 9, 11), ("Winter", 15, 6)]


def chart_sheet():
    """A data sheet with a column chart anchored below the data."""
    series = "".join('<chart:series chart:class="chart:bar" chart:values-cell-range-address="Chart.$%s$2:.$%s$5" '
                     'chart:label-cell-address="Chart.$%s$1"/>' % (c, c, c) for c in "BC")
    doc = ('<office:document office:mimetype="application/vnd.oasis.opendocument.chart" office:version="1.2">'
           '<office:body><office:chart><chart:chart chart:class="chart:bar" svg:width="12cm" svg:height="7cm">'
           '<chart:title><text:p>Yearly sales</text:p></chart:title><chart:legend chart:legend-position="end"/>'
           '<chart:plot-area><chart:axis chart:dimension="x" chart:name="primary-x"><chart:categories '
           'table:cell-range-address="Chart.$A$2:.$A$5"/></chart:axis><chart:axis chart:dimension="y" '
           'chart:name="primary-y"/>%s</chart:plot-area></chart:chart></office:chart></office:body>'
           '</office:document>' % series)
    frame = ('<draw:frame svg:x="0.2cm" svg:y="0.2cm" svg:width="12cm" svg:height="7cm"><draw:object>%s'
             '</draw:object></draw:frame>' % doc)
    rows = []
    for values in DATA:
        cells = "".join('<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % v
                        if isinstance(v, str) else
                        '<table:table-cell office:value-type="float" office:value="%s"><text:p>%s</text:p>'
                        '</table:table-cell>' % (v, v) for v in values)
        rows.append("<table:table-row>%s</table:table-row>" % cells)
    rows.append("<table:table-row><table:table-cell>%s</table:table-cell></table:table-row>" % frame)
    return ('<table:table table:name="Chart"><table:table-column table:style-name="col" '
            'table:number-columns-repeated="3"/>%s</table:table>' % "".join(rows))


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    picture = base64.b64encode(open(os.path.join(HERE, "fixtures", "picture.png"), "rb").read()).decode()
    jpeg = base64.b64encode(open(os.path.join(HERE, "fixtures", "picture.jpg"), "rb").read()).decode()
    objects = {
        (1, 0): ('<draw:rect draw:style-name="grBlue" svg:x="0.2cm" svg:y="0.1cm" svg:width="4cm" '
                 'svg:height="1.5cm" %s><text:p>Blue rectangle</text:p></draw:rect>' % end("B3")),
        (1, 2): custom("round-rectangle", "grOrange", 4, 1.5, "D3", "Rounded corners"),
        (1, 5): ('<draw:ellipse draw:style-name="grGreen" svg:x="0.2cm" svg:y="0.1cm" svg:width="3.5cm" '
                 'svg:height="1.5cm" %s/>' % end("G3")),
        (5, 0): custom("right-arrow", "grBlue", 4, 1.4, "B7"),
        (5, 2): ('<draw:rect draw:style-name="grOrange" svg:width="3cm" svg:height="1cm" '
                 'draw:transform="rotate (0.5236) translate (5.6cm 2.6cm)" %s/>' % end("E8")),
        (5, 5): custom("right-triangle", "grGreen", 2.5, 2, "F8", extra='draw:mirror-horizontal="true"'),
        (10, 0): ('<draw:g %s><draw:rect draw:style-name="grOrange" svg:x="0.2cm" svg:y="4.7cm" svg:width="2cm" '
                  'svg:height="1cm"/><draw:g><draw:ellipse draw:style-name="grBlue" svg:x="2.5cm" svg:y="4.7cm" '
                  'svg:width="1cm" svg:height="1cm"/><draw:ellipse draw:style-name="grBlue" svg:x="3.7cm" '
                  'svg:y="4.7cm" svg:width="1cm" svg:height="1cm"/><draw:rect draw:style-name="grGreen" '
                  'svg:x="2.5cm" svg:y="5.9cm" svg:width="2.2cm" svg:height="0.6cm"/></draw:g></draw:g>'
                  % end("C13")),
        (10, 3): ('<draw:polygon draw:style-name="grOutline" svg:x="0.2cm" svg:y="0.1cm" svg:width="3cm" '
                  'svg:height="2cm" svg:viewBox="0 0 3000 2000" draw:points="0,2000 1500,0 3000,2000 1500,1300" '
                  '%s/>' % end("E14")),
        (15, 0): ('<draw:frame draw:style-name="grText" svg:x="0.2cm" svg:y="0.1cm" svg:width="5cm" '
                  'svg:height="1.5cm" %s><draw:text-box><text:p>Text box words here</text:p></draw:text-box>'
                  '</draw:frame>' % end("C17")),
        (15, 3): ('<draw:frame svg:x="0.2cm" svg:y="0.1cm" svg:width="2.5cm" svg:height="1.5cm" %s>'
                  '<draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame>'
                  % (end("E17"), picture)),
        (15, 7): ('<draw:frame svg:x="0.2cm" svg:y="0.1cm" svg:width="2cm" svg:height="1.5cm">'
                  '<draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame>' % jpeg),
        (10, 6): ('<draw:line draw:style-name="grOutline" svg:x1="0.2cm" svg:y1="0.1cm" svg:x2="4cm" svg:y2="1.8cm"/>'),
        (15, 5): ('<draw:control draw:control="check1" svg:x="0.2cm" svg:y="0.1cm" svg:width="3.5cm" '
                  'svg:height="0.6cm" %s/>' % end("H16")),
    }
    rows = []
    for r in range(20):
        cells = []
        for c in range(8):
            cells.append("<table:table-cell>%s</table:table-cell>" % objects.get((r, c), ""))
        rows.append("<table:table-row>%s</table:table-row>" % "".join(cells))
    forms = ('<office:forms form:automatic-focus="false" form:apply-design-mode="false"><form:form form:name="Form">'
             '<form:checkbox form:name="Check" form:id="check1" xml:id="check1" form:label="Tick" '
             'form:current-state="checked"/></form:form></office:forms>')
    body = ('<table:table table:name="Shapes">%s<table:table-column table:style-name="col" '
            'table:number-columns-repeated="8"/>%s</table:table>' % (forms, "".join(rows))) + chart_sheet()
    fods_to_xls.convert(NS, body, "shapes", out_dir, styles())
    print_reference(out_dir, "shapes")


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
