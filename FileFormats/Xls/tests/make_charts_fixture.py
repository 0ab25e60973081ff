#!/usr/bin/python3
"""A workbook with charts, from flat ODS this script writes and LibreOffice
headless converts to BIFF8: an embedded column chart with a title, a legend
and two series named by cells, a pie, a line chart without legend, an area,
and a radar chart. (LibreOffice
writes no chart sheets; the loader's tests build those record by record.)

usage: make_charts_fixture.py OUTDIR
"""
import os
import sys

import fods_to_xls

OUT = os.path.abspath(sys.argv[1])

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
      'xmlns:xlink="http://www.w3.org/1999/xlink" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"')

DATA = [("Month", "North", "South"), ("Jan", 10, 4), ("Feb", 12, 7), ("Mar", 9, 11), ("Apr", 15, 6)]


def cell(value):
    if isinstance(value, str):
        return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % value
    return '<table:table-cell office:value-type="float" office:value="%s"><text:p>%s</text:p></table:table-cell>' % (
        value, value)


def chart(kind, title, series, categories, end, x, y, legend=True):
    body = ""
    if title:
        body += '<chart:title><text:p>%s</text:p></chart:title>' % title
    if legend:
        body += '<chart:legend chart:legend-position="end"/>'
    body += '<chart:plot-area>'
    # Pies take their categories from an x axis too.
    body += ('<chart:axis chart:dimension="x" chart:name="primary-x">'
             '<chart:categories table:cell-range-address="%s"/></chart:axis>'
             '<chart:axis chart:dimension="y" chart:name="primary-y"/>' % categories)
    for values, label in series:
        body += ('<chart:series chart:class="chart:%s" chart:values-cell-range-address="%s" '
                 'chart:label-cell-address="%s"/>' % (kind, values, label))
    body += '</chart:plot-area>'
    doc = ('<office:document office:mimetype="application/vnd.oasis.opendocument.chart" office:version="1.2">'
           '<office:body><office:chart><chart:chart chart:class="chart:%s" svg:width="10cm" svg:height="6cm">'
           '%s</chart:chart></office:chart></office:body></office:document>' % (kind, body))
    return ('<draw:frame table:end-cell-address="%s" table:end-x="0.1cm" table:end-y="0.1cm" svg:x="%scm" '
            'svg:y="%scm" svg:width="10cm" svg:height="6cm"><draw:object>%s</draw:object></draw:frame>'
            % (end, x, y, doc))


def main():
    rows = []
    for r, values in enumerate(DATA):
        rows.append("<table:table-row>%s</table:table-row>" % "".join(cell(v) for v in values))
    both = [("Data.$B$2:.$B$5", "Data.$B$1"), ("Data.$C$2:.$C$5", "Data.$C$1")]
    south = [("Data.$C$2:.$C$5", "Data.$C$1")]
    charts = [chart("bar", "Sales", both, "Data.$A$2:.$A$5", "Data.K12", 0.2, 0.2),
              chart("circle", "", south, "Data.$A$2:.$A$5", "Data.K26", 0.2, 0.2),
              chart("line", "Trend", both, "Data.$A$2:.$A$5", "Data.K40", 0.2, 0.2, legend=False),
              chart("area", "", south, "Data.$A$2:.$A$5", "Data.K54", 0.2, 0.2),
              chart("radar", "", both, "Data.$A$2:.$A$5", "Data.K68", 0.2, 0.2)]
    for i, frame in enumerate(charts):
        if i:
            rows.append('<table:table-row table:number-rows-repeated="13"><table:table-cell/></table:table-row>')
        rows.append('<table:table-row><table:table-cell/><table:table-cell/><table:table-cell/>'
                    '<table:table-cell>%s</table:table-cell></table:table-row>' % frame)
    body = ('<table:table table:name="Data"><table:table-column table:number-columns-repeated="12"/>%s</table:table>'
            % "".join(rows))
    fods_to_xls.convert(NS, body, "charts", OUT)


if __name__ == "__main__":
    main()
