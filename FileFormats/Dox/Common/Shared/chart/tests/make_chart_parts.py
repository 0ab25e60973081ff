#!/usr/bin/python3
"""Chart parts for the chart readers' tests, made by independent tools:
openpyxl writes a workbook of charts over one data sheet, LibreOffice saves
it again (its chart parts carry the cached values), and LibreOffice exports
a flat ODT of charts of every kind to DOCX. Every chart part of the three
files goes to OUT/parts/, the sheet's cells to OUT/cells.tsv, and for
each part OUT/parts/NAME.expected holds what python3-lxml reads from the
same XML by the readers' rules.

usage: make_chart_parts.py OUT [--no-libreoffice]"""
import datetime
import os
import subprocess
import sys
import zipfile

from lxml import etree
from openpyxl import Workbook
from openpyxl.chart import (AreaChart, BarChart, BarChart3D, BubbleChart, LineChart, PieChart, PieChart3D,
                            RadarChart, Reference, ScatterChart, Series, StockChart)

C = "http://schemas.openxmlformats.org/drawingml/2006/chart"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
GROUPS = ["areaChart", "barChart", "lineChart", "radarChart", "scatterChart", "pieChart", "bar3DChart",
          "line3DChart", "ofPieChart", "pie3DChart", "area3DChart", "bubbleChart", "doughnutChart",
          "stockChart", "surface3DChart", "surfaceChart"]
MAX_POINTS = 262144


def c(name):
    return "{%s}%s" % (C, name)


def write_workbook(path, cells_path):
    wb = Workbook()
    ws = wb.active
    ws.title = "Data"
    rows = [("Month", "Sales", "Costs", "Profit", "Size")]
    for i, month in enumerate(["Jan", "Feb", "Mar", "Apr", "May", "Jun"]):
        rows.append((month, 10 + 7 * i, 4 + 3 * (i % 3), 6 + 4 * i - 3 * (i % 2), 1 + i))
    # One empty cell: the caches leave its point out.
    rows[3] = rows[3][:3] + (None,) + rows[3][4:]
    for r in rows:
        ws.append(r)
    with open(cells_path, "w") as f:
        for r, row in enumerate(rows, start=1):
            for col, value in enumerate(row, start=1):
                if value is None:
                    continue
                f.write("%d\t%d\t%s\n" % (r, col, value))
    data = Reference(ws, min_col=2, min_row=1, max_col=4, max_row=7)
    cats = Reference(ws, min_col=1, min_row=2, max_row=7)
    anchor = [0]

    def place(chart, title=None):
        if title:
            chart.title = title
        ws.add_chart(chart, "H%d" % (1 + 16 * anchor[0]))
        anchor[0] += 1

    for grouping, overlap in (("clustered", None), ("stacked", 100), ("percentStacked", 100)):
        for direction in ("col", "bar"):
            chart = BarChart()
            chart.type = direction
            chart.grouping = grouping
            if overlap:
                chart.overlap = overlap
            chart.add_data(data, titles_from_data=True)
            chart.set_categories(cats)
            chart.y_axis.title = "Amount"
            chart.y_axis.scaling.max = 60
            chart.y_axis.majorUnit = 10
            place(chart, "%s %s" % (grouping, direction))
    for kind in (LineChart, AreaChart, RadarChart, BarChart3D):
        chart = kind()
        chart.add_data(data, titles_from_data=True)
        chart.set_categories(cats)
        place(chart, kind.__name__)
    for kind in (PieChart, PieChart3D):
        chart = kind()
        chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=7), titles_from_data=True)
        chart.set_categories(cats)
        place(chart, kind.__name__)
    scatter = ScatterChart()
    for col in (3, 4):
        series = Series(Reference(ws, min_col=col, min_row=1, max_row=7),
                        Reference(ws, min_col=2, min_row=2, max_row=7), title_from_data=True)
        scatter.series.append(series)
    scatter.x_axis.number_format = "0.0"
    place(scatter, "Scatter")
    bubble = BubbleChart()
    bubble.series.append(Series(values=Reference(ws, min_col=3, min_row=2, max_row=7),
                                xvalues=Reference(ws, min_col=2, min_row=2, max_row=7),
                                zvalues=Reference(ws, min_col=5, min_row=2, max_row=7), title="Bubbles"))
    place(bubble, "Bubble")
    stock = StockChart()
    stock.add_data(Reference(ws, min_col=2, min_row=1, max_col=4, max_row=7), titles_from_data=True)
    stock.set_categories(cats)
    place(stock, "Stock")
    # Fixed dates, in the properties and in the package: the same workbook
    # makes the same bytes, so the LibreOffice conversion cached for it is
    # found again.
    wb.properties.created = wb.properties.modified = datetime.datetime(2024, 1, 1)
    wb.save(path)
    with zipfile.ZipFile(path) as z:
        members = [(info, z.read(info)) for info in z.infolist()]
    with zipfile.ZipFile(path, "w") as z:
        for info, data in members:
            fixed = zipfile.ZipInfo(info.filename, date_time=(1980, 1, 1, 0, 0, 0))
            fixed.external_attr = info.external_attr
            z.writestr(fixed, data, compress_type=info.compress_type)


ODF_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
          'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
          'xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0"')
ODF_ROWS = [("Jan", 10, 4, 6, 2), ("Feb", 17, 7, 7, 3), ("Mar", 24, 10, 14, 1), ("Apr", 31, 4, 15, 4)]
# (class, plot-area properties, title, series columns, domain columns per series)
ODF_CHARTS = [
    ("bar", 'chart:vertical="false"', "Columns", "BCD", ""),
    ("bar", 'chart:vertical="true"', "Bars", "BCD", ""),
    ("bar", 'chart:stacked="true"', "Stacked columns", "BCD", ""),
    ("bar", 'chart:vertical="true" chart:stacked="true"', "Stacked bars", "BCD", ""),
    ("bar", 'chart:percentage="true"', "Percent columns", "BCD", ""),
    ("bar", 'chart:vertical="true" chart:percentage="true"', "Percent bars", "BCD", ""),
    ("line", '', "Line", "BCD", ""),
    ("area", '', "Area", "BCD", ""),
    ("circle", '', "Pie", "B", ""),
    ("scatter", '', "Scatter", "CD", "B"),
    ("radar", '', "Radar", "BCD", ""),
    ("bubble", '', "Bubble", "E", "CB"),
    ("stock", '', "Stock", "BCD", ""),
    ("bar", 'chart:three-dimensional="true"', "3D columns", "BCD", ""),
    ("circle", 'chart:three-dimensional="true"', "3D pie", "B", ""),
]


def odf_cell(v):
    if isinstance(v, str):
        return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % v
    return '<table:table-cell office:value-type="float" office:value="%s"><text:p>%s</text:p></table:table-cell>' % (v, v)


def odf_chart(cls, props, title, columns, domains):
    last = len(ODF_ROWS) + 1
    rng = lambda col: "local-table.$%s$2:.$%s$%d" % (col, col, last)
    series = ""
    for col in columns:
        series += '<chart:series chart:values-cell-range-address="%s" chart:label-cell-address="local-table.$%s$1">' % (
            rng(col), col)
        series += "".join('<chart:domain table:cell-range-address="%s"/>' % rng(d) for d in domains)
        series += "</chart:series>"
    header = "".join(odf_cell(v) for v in ("", "Sales", "Costs", "Profit", "Size"))
    body = "".join("<table:table-row>%s</table:table-row>" % "".join(odf_cell(v) for v in r) for r in ODF_ROWS)
    return ('<draw:frame draw:name="%s" svg:width="12cm" svg:height="7cm" text:anchor-type="as-char"><draw:object>'
            '<office:document office:mimetype="application/vnd.oasis.opendocument.chart" office:version="1.3">'
            '<office:automatic-styles><style:style style:name="pa" style:family="chart"><style:chart-properties %s/>'
            '</style:style></office:automatic-styles><office:body><office:chart><chart:chart svg:width="12cm" '
            'svg:height="7cm" chart:class="chart:%s"><chart:title><text:p>%s</text:p></chart:title>'
            '<chart:legend chart:legend-position="end"/><chart:plot-area chart:style-name="pa" '
            'table:cell-range-address="local-table.$A$1:.$E$%d" chart:data-source-has-labels="both">'
            '<chart:axis chart:dimension="x" chart:name="primary-x"><chart:categories '
            'table:cell-range-address="local-table.$A$2:.$A$%d"/></chart:axis><chart:axis chart:dimension="y" '
            'chart:name="primary-y"/>%s</chart:plot-area><table:table table:name="local-table">'
            '<table:table-header-columns><table:table-column/></table:table-header-columns><table:table-columns>'
            '<table:table-column table:number-columns-repeated="4"/></table:table-columns><table:table-header-rows>'
            '<table:table-row>%s</table:table-row></table:table-header-rows><table:table-rows>%s</table:table-rows>'
            '</table:table></chart:chart></office:chart></office:body></office:document></draw:object></draw:frame>'
            % (title, props, cls, title, last, last, series, header, body))


def write_flat_odt(path):
    charts = "".join("<text:p>%s</text:p>" % odf_chart(*chart) for chart in ODF_CHARTS)
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?><office:document %s office:version="1.3" '
                'office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>%s'
                '</office:text></office:body></office:document>' % (ODF_NS, charts))


# ---- the readers' rules, for what a chart part says without live cells ----

def val_of(e, default=None):
    return e.get("val", default) if e is not None else default


def parse_ref(text):
    """(sheet, text, valid, rows, cols, single) of an A1 reference."""
    if not text:
        return (None, "", 0, 0, 0, 1)
    sheet, cells = None, text
    if "!" in text:
        if text.startswith("'") and "'" in text[1:]:
            close = text.index("'", 1)
            sheet = text[1:close]
            rest = text[close:]
            cells = rest[rest.index("!") + 1:] if "!" in rest else ""
        else:
            sheet = text[:text.index("!")] or None
            cells = text[text.index("!") + 1:]

    def cell(t):
        if len(t) > 12:
            return None
        if t.startswith("#"):
            return ("err", 0, 0, t)
        i = 1 if t.startswith("$") else 0
        col = 0
        while i < len(t) and t[i].isalpha():
            col = col * 26 + (ord(t[i].lower()) - 96) if col <= 16384 else col
            i += 1
        digits = ""
        j = 0
        while j < len(t) and not t[j].isdigit():
            j += 1
        while j < len(t) and t[j].isdigit():
            digits += t[j]
            j += 1
        row = min(int(digits), 1048576) if digits else 0
        return ("ok", col, row, t) if 1 <= col <= 16384 else None

    if ":" not in cells:
        one = cell(cells)
        if one is None:
            return (sheet, "", 0, 0, 0, 1)
        return (sheet, "" if one[0] == "err" else one[3], 1, 1, 1, 1)
    a, b = cells.split(":", 1)
    first, last = cell(a), cell(b)
    if first is None or last is None:
        return (sheet, "", 0, 0, 0, 0)
    rows = abs(last[2] - first[2]) + 1
    cols = abs(last[1] - first[1]) + 1
    single = first[1:3] == last[1:3] and a.count("$") == b.count("$")
    return (sheet, a[:12] + ":" + b[:12], 1, 1 if single else rows, 1 if single else cols, 1 if single else 0)


def count_points(cache, ref):
    levels = cache.findall(c("lvl")) if cache is not None else []
    pts = []
    if cache is not None:
        pts = cache.findall(c("pt")) + [p for lvl in levels for p in lvl.findall(c("pt"))]
    highest = max([int(p.get("idx", "0")) for p in pts], default=-1)
    pc = cache.find(c("ptCount")) if cache is not None else None
    has_pc = pc is not None and pc.get("val") is not None
    pt_count = max(0, int(pc.get("val"))) if has_pc else -1
    cache_points = max(pt_count, max(highest, 0) + 1)
    level_count = len(levels) or 1
    if not ref[2] or has_pc:
        points = cache_points
    else:
        points = max(ref[3], ref[4])
        if not levels:
            level_count = min(ref[3], ref[4])
        if cache is not None and (has_pc or highest >= 0):
            points = min(points, cache_points)
    return min(points, MAX_POINTS), min(level_count, 16)


def find_source(source, text_allowed):
    if source is None:
        return None, None, 0
    ref = source.find(c("numRef"))
    cache = ref.find(c("numCache")) if ref is not None else source.find(c("numLit"))
    if ref is not None or cache is not None:
        return ref, cache, 1
    if not text_allowed:
        return None, None, 0
    ref = source.find(c("strRef"))
    cache = ref.find(c("strCache")) if ref is not None else source.find(c("strLit"))
    if ref is None and cache is None:
        ref = source.find(c("multiLvlStrRef"))
        cache = ref.find(c("multiLvlStrCache")) if ref is not None else None
    return (ref, cache, 3) if ref is not None or cache is not None else (None, None, 0)


def num(text):
    try:
        return float(text)
    except (TypeError, ValueError):
        return 0.0


def fmt(v):
    return "%.15g" % v


def ref_line(ref):
    return "%s|%s|%d" % (ref[0] or "", ref[1], ref[2])


def read_series(ser, index, date_axis, previous_x, out):
    tx = ser.find(c("tx"))
    order = int(val_of(ser.find(c("order")), "0"))
    name_ref = parse_ref(None)
    if tx is None:
        name = "Series%d" % (order + 1)
    elif tx.find(c("v")) is not None:
        name = tx.find(c("v")).text or ""
    elif tx.find(c("strRef")) is not None:
        sr = tx.find(c("strRef"))
        name_ref = parse_ref(sr.findtext(c("f")))
        name = sr.findtext("%s/%s/%s" % (c("strCache"), c("pt"), c("v"))) or ""
    else:
        name = ""
    yval = ser.find(c("yVal"))
    cat_el = ser.find(c("xVal")) if yval is not None else ser.find(c("cat"))
    val_el = yval if yval is not None else ser.find(c("val"))
    vref, vcache, vkind = find_source(val_el, False)
    value_range = parse_ref(vref.findtext(c("f")) if vref is not None else None)
    category_range = parse_ref(None)
    xs, ys, texts = [], [], []
    if vkind and vcache is not None:
        cref, ccache, ckind = find_source(cat_el, True)
        if cref is not None:
            category_range = parse_ref(cref.findtext(c("f")))
        vcount, _ = count_points(vcache, value_range)
        ccount, levels = count_points(ccache, category_range)
        n = vcount
        if ckind == 1:
            if etree.QName(cat_el).localname == "cat" and not date_axis:
                ckind = 3
            else:
                n = max(vcount, ccount)
        ys = [0.0] * n
        for pt in vcache.findall(c("pt")):
            idx = int(pt.get("idx", "0"))
            if idx < n and pt.find(c("v")) is not None:
                ys[idx] = num(pt.findtext(c("v")))
        xs = [0.0] * n

        def copied():
            # Category numbers of the previous series on a date axis, else 1 to n.
            if previous_x is not None and date_axis:
                return [previous_x[i] if i < len(previous_x) else 0.0 for i in range(n)]
            return [float(i + 1) for i in range(n)]
        if ckind == 0:
            xs = copied()
        elif ckind == 1:
            if ccache is None:
                xs = copied()
            else:
                for pt in ccache.findall(c("pt")):
                    idx = int(pt.get("idx", "0"))
                    if idx < n and pt.find(c("v")) is not None:
                        xs[idx] = num(pt.findtext(c("v")))
        else:
            xs = [float(i + 1) for i in range(n)]
            lvls = ccache.findall(c("lvl")) if ccache is not None else []
            sources = lvls if lvls else ([ccache] if ccache is not None else [])
            for lvl in sources[:levels]:
                entries = [None] * n
                for pt in lvl.findall(c("pt")):
                    idx = int(pt.get("idx", "0"))
                    if idx < n:
                        entries[idx] = pt.findtext(c("v")) or ""
                texts.append(entries)
    out.append("ser%d.name=%s" % (index, name))
    out.append("ser%d.nameRef=%s" % (index, ref_line(name_ref)))
    out.append("ser%d.valRef=%s" % (index, ref_line(value_range)))
    out.append("ser%d.catRef=%s" % (index, ref_line(category_range)))
    out.append("ser%d.n=%d" % (index, len(ys)))
    out.append("ser%d.y=%s" % (index, ";".join(fmt(v) for v in ys)))
    out.append("ser%d.x=%s" % (index, ";".join(fmt(v) for v in xs)))
    for l, entries in enumerate(texts):
        out.append("ser%d.cat%d=%s" % (index, l, ";".join("~" if t is None else t for t in entries)))
    return xs


def title_text(title):
    if title is None:
        return None
    tx = title.find(c("tx"))
    if tx is None or len(tx) == 0:
        return ""
    first = tx[0]
    if etree.QName(first).localname == "rich":
        return "".join(t.text or "" for t in first.iter("{%s}t" % A) if t.getparent().tag == "{%s}r" % A)
    if etree.QName(first).localname == "strRef":
        return first.findtext("%s/%s/%s" % (c("strCache"), c("pt"), c("v"))) or ""
    return ""


def expected_lines(part):
    root = etree.fromstring(part)
    chart = root.find(c("chart"))
    plot = chart.find(c("plotArea"))
    group, code = None, 0
    for i, name in enumerate(GROUPS, start=1):
        group = plot.find(c(name))
        if group is not None:
            code = i
            break
    out = ["type=%d" % code]
    axes = []
    for kind in ("catAx", "dateAx", "serAx", "valAx"):
        axes += plot.findall(c(kind))
    date_axis = any(etree.QName(a).localname == "dateAx" for a in axes)
    previous = None
    if code != 10:
        for i, ser in enumerate(group.findall(c("ser"))):
            previous = read_series(ser, i, date_axis, previous, out)
    for j, ax in enumerate(axes):
        scaling = ax.find(c("scaling"))
        pos = {"b": 1, "l": 2, "r": 3, "t": 4}.get(val_of(ax.find(c("axPos"))), 0)
        delete = val_of(ax.find(c("delete")))
        deleted = 1 if delete is None else (1 if delete[:1] in "1tTyY" and delete else 0)
        numfmt = ax.find(c("numFmt"))
        fields = [etree.QName(ax).localname, val_of(ax.find(c("axId")), "0"), val_of(ax.find(c("crossAx")), "0"),
                  str(pos), str(deleted),
                  "1" if val_of(scaling.find(c("orientation")) if scaling is not None else None) == "maxMin" else "0",
                  val_of(scaling.find(c("max")) if scaling is not None else None, "-"),
                  val_of(scaling.find(c("min")) if scaling is not None else None, "-"),
                  numfmt.get("formatCode") if numfmt is not None and numfmt.get("formatCode") is not None else "General",
                  val_of(ax.find(c("majorUnit")), "-") if etree.QName(ax).localname in ("dateAx", "valAx") else "-"]
        out.append("ax%d=%s" % (j, ",".join(fields)))
    legend = chart.find(c("legend"))
    if legend is None:
        out.append("legend=none")
    else:
        pos = val_of(legend.find(c("legendPos")))
        out.append("legend=%d" % ({"r": 3, "b": 0, "t": 2, "l": 4, "tr": 1}.get(pos, 3)))
    text = title_text(chart.find(c("title")))
    out.append("title=%s" % ("(none)" if text is None else text))
    return out


def canonical_prefixes(data):
    """The same part with the prefixes c:, a: and r: for its namespaces.
    openpyxl writes the chart namespace as the default one; the readers
    match qualified names as Office writes them."""
    source = etree.fromstring(data)
    nsmap = {"c": C, "a": A, "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}

    def copy(e, parent):
        if not isinstance(e.tag, str):
            return
        new = etree.Element(e.tag, nsmap=nsmap) if parent is None else etree.SubElement(parent, e.tag)
        for key, value in e.attrib.items():
            new.set(key, value)
        new.text, new.tail = e.text, e.tail
        for child in e:
            copy(child, new)
        return new

    return etree.tostring(copy(source, None), xml_declaration=True, encoding="UTF-8", standalone=True)


def main():
    out = sys.argv[1]
    parts = os.path.join(out, "parts")
    os.makedirs(parts, exist_ok=True)
    original = os.path.join(out, "charts.xlsx")
    write_workbook(original, os.path.join(out, "cells.tsv"))
    books = [("openpyxl", original)]
    if "--no-libreoffice" not in sys.argv:
        resaved = os.path.join(out, "lo")
        os.makedirs(resaved, exist_ok=True)
        subprocess.run(["timeout", "300", "soffice", "-env:UserInstallation=file://%s/profile" % out, "--headless",
                        "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", resaved, original],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        books.append(("libreoffice", os.path.join(resaved, "charts.xlsx")))
        flat = os.path.join(out, "charts.fodt")
        write_flat_odt(flat)
        subprocess.run(["timeout", "300", "soffice", "-env:UserInstallation=file://%s/profile" % out, "--headless",
                        "--convert-to", "docx:MS Word 2007 XML", "--outdir", resaved, flat],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        books.append(("lodocx", os.path.join(resaved, "charts.docx")))
    for tool, path in books:
        with zipfile.ZipFile(path) as z:
            for name in sorted(z.namelist()):
                if not (name.startswith(("xl/charts/chart", "word/charts/chart")) and name.endswith(".xml")):
                    continue
                data = canonical_prefixes(z.read(name))
                base = "%s_%s" % (tool, os.path.basename(name)[:-4])
                with open(os.path.join(parts, base + ".xml"), "wb") as f:
                    f.write(data)
                with open(os.path.join(parts, base + ".expected"), "w", encoding="utf-8") as f:
                    f.write("\n".join(expected_lines(data)) + "\n")


main()
