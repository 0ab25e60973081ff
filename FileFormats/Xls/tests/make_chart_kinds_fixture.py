#!/usr/bin/python3
"""A workbook with one chart of each kind, from flat ODS this script writes
and LibreOffice headless converts to BIFF8: column, horizontal bar, stacked,
percent-stacked, line, pie, area, radar, scatter, doughnut and bubble, each
with a title and a legend, and a line chart whose series set their markers'
kind and size, and a column and a pie chart some of whose points have their
own fill colours. The series hold an empty cell and a text cell and the column
charts take two-level categories. Axes show their labels.

usage: make_chart_kinds_fixture.py OUTDIR
"""
import os
import sys

import fods_to_xls

OUT = os.path.abspath(sys.argv[1])

NS = fods_to_xls.namespaces("office", "table", "text", "draw", "chart", "svg", "xlink", "style", "fo")

DATA = [("Half", "Month", "North", "South", "East"),
        ("First", "Jan", 10, 4, 3),
        ("", "Feb", 12, 7, 5),
        ("", "Mar", None, 11, 2),
        ("Second", "Apr", 15, "none", 6),
        ("", "May", 8, 6, 9)]


def cell(value):
    if value is None:
        return '<table:table-cell/>'
    if isinstance(value, str):
        if not value:
            return '<table:table-cell/>'
        return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % value
    return '<table:table-cell office:value-type="float" office:value="%s"><text:p>%s</text:p></table:table-cell>' % (
        value, value)


def chart(kind, title, series, categories, end, plot_style="", domain=None, symbols=None, points=None):
    # Named marker symbols of the series (symbol name, width and height in cm), one style each.
    series_styles = "".join(
        '<style:style style:name="s%d" style:family="chart"><style:chart-properties chart:symbol-type="named-symbol" '
        'chart:symbol-name="%s" chart:symbol-width="%scm" chart:symbol-height="%scm"/></style:style>'
        % (i, name, size, size) for i, (name, size) in enumerate(symbols or []))
    styles = ('<office:automatic-styles><style:style style:name="pa" style:family="chart">'
              '<style:chart-properties %s/></style:style><style:style style:name="ax" style:family="chart">'
              '<style:chart-properties chart:display-label="true"/></style:style>%s</office:automatic-styles>'
              % (plot_style, series_styles + "".join(
                  '<style:style style:name="p%d" style:family="chart"><style:graphic-properties draw:fill="solid" '
                  'draw:fill-color="#%s"/></style:style>' % (k, colour) for k, colour in (points or {}).items()) +
                  # LibreOffice keeps point styles only in a series with a style of its own.
                  ('<style:style style:name="ps" style:family="chart"><style:graphic-properties draw:fill="solid" '
                   'draw:fill-color="#004586"/></style:style>' if points else '')))
    body = '<chart:title><text:p>%s</text:p></chart:title>' % title
    body += '<chart:legend chart:legend-position="end"/>'
    body += '<chart:plot-area chart:style-name="pa">'
    body += ('<chart:axis chart:dimension="x" chart:name="primary-x" chart:style-name="ax">%s</chart:axis>'
             '<chart:axis chart:dimension="y" chart:name="primary-y" chart:style-name="ax"/>'
             % ('<chart:categories table:cell-range-address="%s"/>' % categories if categories else ''))
    for i, (values, label) in enumerate(series):
        inner = ''.join('<chart:domain table:cell-range-address="%s"/>' % d for d in (domain or []))
        style = ' chart:style-name="s%d"' % i if symbols else ' chart:style-name="ps"' if points and i == 0 else ''
        if points and i == 0:
            # Points of the first series in order: their own fill where given.
            inner += "".join('<chart:data-point chart:style-name="p%d"/>' % k if k in points else '<chart:data-point/>'
                             for k in range(max(points) + 1))
        body += ('<chart:series chart:class="chart:%s" chart:values-cell-range-address="%s" '
                 'chart:label-cell-address="%s"%s>%s</chart:series>' % (kind, values, label, style, inner))
    body += '</chart:plot-area>'
    doc = ('<office:document office:mimetype="application/vnd.oasis.opendocument.chart" office:version="1.2">'
           '%s<office:body><office:chart><chart:chart chart:class="chart:%s" svg:width="12cm" svg:height="7cm">'
           '%s</chart:chart></office:chart></office:body></office:document>' % (styles, kind, body))
    return ('<draw:frame table:end-cell-address="%s" table:end-x="0.1cm" table:end-y="0.1cm" svg:x="0.2cm" '
            'svg:y="0.2cm" svg:width="12cm" svg:height="7cm"><draw:object>%s</draw:object></draw:frame>'
            % (end, doc))


def main():
    rows = []
    for values in DATA:
        rows.append("<table:table-row>%s</table:table-row>" % "".join(cell(v) for v in values))
    three = [("Data.$C$2:.$C$6", "Data.$C$1"), ("Data.$D$2:.$D$6", "Data.$D$1"), ("Data.$E$2:.$E$6", "Data.$E$1")]
    east = [("Data.$E$2:.$E$6", "Data.$E$1")]
    two = [("Data.$C$2:.$C$6", "Data.$C$1"), ("Data.$E$2:.$E$6", "Data.$E$1")]
    levels, months = "Data.$A$2:.$B$6", "Data.$B$2:.$B$6"
    kinds = [("bar", "Column Chart", three, levels, ""),
             ("bar", "Bar Chart", three, months, 'chart:vertical="true"'),
             ("bar", "Stacked Chart", three, months, 'chart:stacked="true"'),
             ("bar", "Percent Chart", three, months, 'chart:percentage="true"'),
             ("line", "Line Chart", two, months, 'chart:symbol-type="automatic"'),
             ("circle", "Pie Chart", east, months, ""),
             ("area", "Area Chart", east, months, ""),
             ("radar", "Radar Chart", two, months, ""),
             ("ring", "Ring Chart", east, months, "")]
    frames = []
    for i, (kind, title, series, categories, style) in enumerate(kinds):
        frames.append(chart(kind, title, series, categories, "Data.N%d" % (22 + 16 * i), style))
    frames.append(chart("scatter", "Scatter Chart", [("Data.$C$2:.$C$6", "Data.$C$1")], None,
                        "Data.N%d" % (22 + 16 * len(kinds)), 'chart:symbol-type="automatic"',
                        domain=["Data.$E$2:.$E$6"]))
    frames.append(chart("bubble", "Bubble Chart", [("Data.$D$2:.$D$6", "Data.$D$1")], None,
                        "Data.N%d" % (22 + 16 * (len(kinds) + 1)), "",
                        domain=["Data.$C$2:.$C$6", "Data.$E$2:.$E$6"]))
    # A line chart whose series set their markers' kind and size.
    frames.append(chart("line", "Marker Chart", three, months, "Data.N%d" % (22 + 16 * (len(kinds) + 2)), "",
                        symbols=[("arrow-up", "0.35"), ("circle", "0.25"), ("square", "0.3")]))
    # Single points with their own fills: a column and a slice.
    frames.append(chart("bar", "Point Chart", three, months, "Data.N%d" % (22 + 16 * (len(kinds) + 3)), "",
                        points={1: "ff0000", 3: "00a000"}))
    frames.append(chart("circle", "Slice Chart", east, months, "Data.N%d" % (22 + 16 * (len(kinds) + 4)), "",
                        points={0: "ff0000", 2: "0000ff"}))
    for i, frame in enumerate(frames):
        rows.append('<table:table-row table:number-rows-repeated="%d"><table:table-cell/></table:table-row>'
                    % (9 if i == 0 else 15))
        rows.append('<table:table-row><table:table-cell/><table:table-cell>%s</table:table-cell></table:table-row>'
                    % frame)
    body = ('<table:table table:name="Data"><table:table-column table:number-columns-repeated="14"/>%s</table:table>'
            % "".join(rows))
    fods_to_xls.convert(NS, body, "chart_kinds", OUT)


if __name__ == "__main__":
    main()
