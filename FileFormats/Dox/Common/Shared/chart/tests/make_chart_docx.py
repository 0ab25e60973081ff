#!/usr/bin/python3
"""One-chart DOCX files (the chart inline at the page margin, 6 x 4 in) for
comparing our chart drawing with LibreOffice's. Every series has an explicit
solid fill or line colour, the axes explicit scaling and number formats, and
the plot area a manual inner layout. For each chart NAME it writes
OUT/NAME.docx, OUT/NAME.xml (the chart part) and a line of OUT/charts.tsv:
NAME TAB kind TAB plot x,y,w,h (fractions) TAB colours (RRGGBB, comma-separated).
With --bench it writes instead OUT/bench50.docx (50 charts of those kinds,
5 series of 20 points each, one per page), their parts OUT/benchN.xml and
OUT/bench1.docx holding the first of them alone.

usage: make_chart_docx.py OUT [--bench]"""
import os
import sys
import zipfile

A = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"'
C = 'xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart"'
R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
COLOURS = ["E03020", "2060E0", "20A040", "E0A000", "9030C0", "00A0A0"]
PLOT = (0.12, 0.16, 0.6, 0.66)
# A square plot for the radar: LibreOffice centres a radar in a wider box,
# we keep it at the box's left edge.
RADAR_PLOT = (0.2, 0.16, 0.44, 0.66)
CATS = ["Q1", "Q2", "Q3", "Q4"]
NO_LINE = '<a:ln><a:noFill/></a:ln>'
# Without it LibreOffice smooths line and scatter series.
SMOOTH_OFF = '<c:smooth val="0"/>'


def solid(colour):
    return '<a:solidFill><a:srgbClr val="%s"/></a:solidFill>' % colour


def text_props(size=1000):
    return ('<c:txPr><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr sz="%d"><a:solidFill><a:srgbClr val="000000"/>'
            '</a:solidFill><a:latin typeface="Arial"/></a:defRPr></a:pPr><a:endParaRPr lang="en-US"/></a:p></c:txPr>'
            % size)


def str_lit(values):
    return '<c:strLit><c:ptCount val="%d"/>%s</c:strLit>' % (
        len(values), "".join('<c:pt idx="%d"><c:v>%s</c:v></c:pt>' % (i, v) for i, v in enumerate(values)))


def num_ref(values, code="0"):
    points = "".join('<c:pt idx="%d"><c:v>%s</c:v></c:pt>' % (i, v) for i, v in enumerate(values) if v is not None)
    return '<c:numRef><c:f>Sheet1!$B$1</c:f><c:numCache><c:formatCode>%s</c:formatCode><c:ptCount val="%d"/>%s' \
           '</c:numCache></c:numRef>' % (code, len(values), points)


def series(i, name, values, sp, extra="", cats=True, xvalues=None, tail=""):
    cat = ""
    if xvalues is not None:
        cat = "<c:xVal>%s</c:xVal>" % num_ref(xvalues)
    elif cats:
        cat = "<c:cat>%s</c:cat>" % str_lit((CATS if len(values) <= len(CATS) else
                                            ["C%d" % (k + 1) for k in range(len(values))])[:len(values)])
    val_tag = "c:yVal" if xvalues is not None else "c:val"
    return ('<c:ser><c:idx val="%d"/><c:order val="%d"/><c:tx><c:v>%s</c:v></c:tx><c:spPr>%s</c:spPr>%s%s'
            '<%s>%s</%s>%s</c:ser>' % (i, i, name, sp, extra, cat, val_tag, num_ref(values), val_tag, tail))


def axis(tag, ax_id, cross, pos, scaling="", extra="", delete=0, code="0", label_pos='<c:tickLblPos val="nextTo"/>'):
    return ('<c:%s><c:axId val="%d"/><c:scaling><c:orientation val="minMax"/>%s</c:scaling><c:delete val="%d"/>'
            '%s<c:numFmt formatCode="%s" sourceLinked="0"/><c:majorTickMark val="out"/>'
            '<c:minorTickMark val="none"/>%s<c:spPr><a:ln w="9525">%s</a:ln></c:spPr>%s'
            '<c:crossAx val="%d"/>%s</c:%s>' % (tag, ax_id, scaling, delete, pos and '<c:axPos val="%s"/>' % pos, code,
                                                 label_pos, solid("808080"), text_props(), cross, extra, tag))


def value_scaling(low, high, unit):
    return '<c:max val="%s"/><c:min val="%s"/>' % (high, low), '<c:crossBetween val="between"/><c:majorUnit val="%s"/>' % unit


def layout(plot):
    x, y, w, h = plot
    return ('<c:layout><c:manualLayout><c:layoutTarget val="inner"/><c:xMode val="edge"/><c:yMode val="edge"/>'
            '<c:x val="%s"/><c:y val="%s"/><c:w val="%s"/><c:h val="%s"/></c:manualLayout></c:layout>' % (x, y, w, h))


def chart_part(group, axes, title, legend=True, plot=PLOT):
    legend_xml = ('<c:legend><c:legendPos val="r"/><c:overlay val="0"/>%s</c:legend>' % text_props()) if legend else ""
    title_xml = ('<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:pPr><a:defRPr sz="1400" b="1"/></a:pPr><a:r><a:rPr '
                 'lang="en-US" sz="1400" b="1"><a:solidFill><a:srgbClr val="000000"/></a:solidFill><a:latin '
                 'typeface="Arial"/></a:rPr><a:t>%s</a:t></a:r></a:p></c:rich></c:tx><c:overlay val="0"/></c:title>'
                 '<c:autoTitleDeleted val="0"/>' % title)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><c:chartSpace %s %s %s><c:roundedCorners val="0"/>'
            '<c:chart>%s<c:plotArea>%s%s%s<c:spPr><a:noFill/>%s</c:spPr></c:plotArea>%s<c:plotVisOnly val="1"/>'
            '</c:chart><c:spPr>%s<a:ln w="9525">%s</a:ln></c:spPr>%s</c:chartSpace>'
            % (C, A, R, title_xml, layout(plot), group, axes, NO_LINE, legend_xml, solid("FFFFFF"), solid("000000"),
               text_props()))


def bar_chart(name, grouping, direction, gap, overlap, data, low, high, unit, label_pos=None, placed=True):
    sers = "".join(series(i, n, v, solid(COLOURS[i]) + NO_LINE, '<c:invertIfNegative val="0"/>')
                   for i, (n, v) in enumerate(data))
    group = ('<c:barChart><c:barDir val="%s"/><c:grouping val="%s"/><c:varyColors val="0"/>%s<c:gapWidth val="%d"/>'
             '<c:overlap val="%d"/><c:axId val="1"/><c:axId val="2"/></c:barChart>'
             % (direction, grouping, sers, gap, overlap))
    scaling, extra = value_scaling(low, high, unit)
    cat_pos, val_pos = ("l", "b") if direction == "bar" else ("b", "l")
    if not placed:
        cat_pos = val_pos = ""
    code = "0%" if grouping == "percentStacked" else "0"
    labels = {} if label_pos is None else {"label_pos": label_pos}
    axes = axis("catAx", 1, 2, cat_pos, **labels) + axis("valAx", 2, 1, val_pos, scaling, extra, code=code, **labels)
    return chart_part(group, axes, name)


def line_chart(name):
    data = [("North", [20, 45, None, 70]), ("South", [60, 30, 50, 40])]
    symbols = ["square", "circle"]
    sers = "".join(series(i, n, v, '<a:ln w="28575" cap="rnd">%s<a:round/></a:ln>' % solid(COLOURS[i]),
                          '<c:marker><c:symbol val="%s"/><c:size val="7"/><c:spPr>%s<a:ln>%s</a:ln></c:spPr>'
                          '</c:marker>' % (symbols[i], solid(COLOURS[i]), solid(COLOURS[i])), tail=SMOOTH_OFF)
                   for i, (n, v) in enumerate(data))
    group = ('<c:lineChart><c:grouping val="standard"/><c:varyColors val="0"/>%s<c:marker val="1"/>'
             '<c:axId val="1"/><c:axId val="2"/></c:lineChart>' % sers)
    scaling, extra = value_scaling(0, 100, 20)
    axes = axis("catAx", 1, 2, "b") + axis("valAx", 2, 1, "l", scaling, extra.replace("between", "between"))
    return chart_part(group, axes, name)


def area_chart(name, grouping, high):
    # Overlapping standard areas: LibreOffice paints the first series on top,
    # we paint in series order; one series shows the shape alone.
    data = [("North", [20, 45, 30, 70]), ("South", [30, 20, 40, 10])][:2 if grouping == "stacked" else 1]
    sers = "".join(series(i, n, v, solid(COLOURS[i]) + NO_LINE) for i, (n, v) in enumerate(data))
    group = ('<c:areaChart><c:grouping val="%s"/><c:varyColors val="0"/>%s<c:axId val="1"/><c:axId val="2"/>'
             '</c:areaChart>' % (grouping, sers))
    scaling, extra = value_scaling(0, high, 20)
    axes = axis("catAx", 1, 2, "b") + axis("valAx", 2, 1, "l", scaling, extra.replace("between", "midCat"))
    return chart_part(group, axes, name)


def scatter_chart(name, style):
    data = [("North", [10, 35, 20, 60], [1, 3, 5, 8]), ("South", [50, 25, 45, 15], [2, 4, 6, 9])]
    marker = style in ("lineMarker", "marker")
    line = style in ("lineMarker", "line")
    sers = ""
    for i, (n, ys, xs) in enumerate(data):
        sp = '<a:ln w="28575">%s</a:ln>' % solid(COLOURS[i]) if line else '<a:ln w="28575"><a:noFill/></a:ln>'
        mk = ('<c:marker><c:symbol val="%s"/><c:size val="7"/><c:spPr>%s<a:ln>%s</a:ln></c:spPr></c:marker>'
              % (["square", "triangle"][i], solid(COLOURS[i]), solid(COLOURS[i]))) if marker else \
            '<c:marker><c:symbol val="none"/></c:marker>'
        sers += series(i, n, ys, sp, mk, xvalues=xs, tail=SMOOTH_OFF)
    group = ('<c:scatterChart><c:scatterStyle val="%s"/><c:varyColors val="0"/>%s<c:axId val="1"/><c:axId val="2"/>'
             '</c:scatterChart>' % (style, sers))
    xscale, xextra = value_scaling(0, 10, 2)
    yscale, yextra = value_scaling(0, 80, 20)
    axes = axis("valAx", 1, 2, "b", xscale, xextra.replace("between", "midCat")) + \
        axis("valAx", 2, 1, "l", yscale, yextra.replace("between", "midCat"))
    return chart_part(group, axes, name)


def radar_chart(name):
    cats = ["A", "B", "C", "D", "E", "F"]
    data = [("North", [40, 70, 55, 80, 30, 60]), ("South", [70, 30, 65, 45, 75, 35])]
    sers = ""
    for i, (n, v) in enumerate(data):
        sp = '<a:ln w="28575">%s</a:ln>' % solid(COLOURS[i])
        mk = ('<c:marker><c:symbol val="circle"/><c:size val="7"/><c:spPr>%s<a:ln>%s</a:ln></c:spPr></c:marker>'
              % (solid(COLOURS[i]), solid(COLOURS[i])))
        sers += ('<c:ser><c:idx val="%d"/><c:order val="%d"/><c:tx><c:v>%s</c:v></c:tx><c:spPr>%s</c:spPr>%s'
                 '<c:cat>%s</c:cat><c:val>%s</c:val></c:ser>' % (i, i, n, sp, mk, str_lit(cats), num_ref(v)))
    group = ('<c:radarChart><c:radarStyle val="marker"/><c:varyColors val="0"/>%s<c:axId val="1"/>'
             '<c:axId val="2"/></c:radarChart>' % sers)
    scaling, extra = value_scaling(0, 100, 20)
    axes = axis("catAx", 1, 2, "b") + axis("valAx", 2, 1, "l", scaling, extra)
    return chart_part(group, axes, name, plot=RADAR_PLOT)


def pie_points(count):
    return "".join('<c:dPt><c:idx val="%d"/><c:bubble3D val="0"/><c:spPr>%s%s</c:spPr></c:dPt>'
                   % (i, solid(COLOURS[i]), NO_LINE) for i in range(count))


def pie_chart(name):
    values = [30, 20, 35, 15]
    ser = ('<c:ser><c:idx val="0"/><c:order val="0"/><c:tx><c:v>%s</c:v></c:tx>%s<c:cat>%s</c:cat><c:val>%s</c:val>'
           '</c:ser>' % (name, pie_points(4), str_lit(CATS), num_ref(values)))
    group = '<c:pieChart><c:varyColors val="1"/>%s<c:firstSliceAng val="45"/></c:pieChart>' % ser
    return chart_part(group, "", name)


def pie3d_chart(name):
    values = [30, 20, 35, 15]
    ser = ('<c:ser><c:idx val="0"/><c:order val="0"/><c:tx><c:strRef><c:f>Sheet1!$B$1</c:f><c:strCache>'
           '<c:ptCount val="1"/><c:pt idx="0"><c:v>%s</c:v></c:pt></c:strCache></c:strRef></c:tx>%s<c:cat><c:strRef>'
           '<c:f>Sheet1!$A$2:$A$5</c:f><c:strCache><c:ptCount val="4"/>%s</c:strCache></c:strRef></c:cat>'
           '<c:val>%s</c:val></c:ser>' % (name, pie_points(4),
                                          "".join('<c:pt idx="%d"><c:v>%s</c:v></c:pt>' % (i, c)
                                                  for i, c in enumerate(CATS)), num_ref(values)))
    group = '<c:pie3DChart><c:varyColors val="1"/>%s</c:pie3DChart>' % ser
    part = chart_part(group, "", name)
    return part.replace("<c:chart>", '<c:chart><c:view3D><c:rotX val="30"/><c:rotY val="0"/>'
                        '<c:rAngAx val="0"/></c:view3D>', 1)


THREE = [("North", [30, 55, 70, 45]), ("South", [50, 35, 20, 60]), ("West", [15, 25, 40, 30])]
CHARTS = [
    ("colclustered", "bars", bar_chart("Clustered", "clustered", "col", 150, 0, THREE, 0, 100, 20)),
    ("colgap", "bars", bar_chart("Gaps", "clustered", "col", 60, -30, THREE, 0, 100, 20)),
    ("colstacked", "bars", bar_chart("Stacked", "stacked", "col", 100, 100, THREE, 0, 200, 40)),
    ("colpercent", "bars", bar_chart("Percent", "percentStacked", "col", 100, 100, THREE, 0, 1, 0.2)),
    ("barclustered", "bars", bar_chart("Bars", "clustered", "bar", 80, 20, THREE, 0, 100, 20)),
    # Axes that leave their label position out, or its value: labels next to them.
    ("colbareaxes", "bars", bar_chart("Bare", "clustered", "col", 150, 0, THREE, 0, 100, 20, "")),
    ("colbarelabelpos", "bars", bar_chart("Plain", "clustered", "col", 150, 0, THREE, 0, 100, 20, "<c:tickLblPos/>")),
    # Axes that leave their place out: categories below, or left of bars.
    ("colunplaced", "bars", bar_chart("Unplaced", "clustered", "col", 150, 0, THREE, 0, 100, 20, placed=False)),
    ("barunplaced", "bars", bar_chart("Across", "clustered", "bar", 80, 20, THREE, 0, 100, 20, placed=False)),
    ("linemarkers", "lines", line_chart("Lines")),
    ("areastandard", "bars", area_chart("Areas", "standard", 80)),
    ("areastacked", "bars", area_chart("Layers", "stacked", 100)),
    ("scatterlinemarker", "lines", scatter_chart("Scatter", "lineMarker")),
    ("scattermarker", "lines", scatter_chart("Points", "marker")),
    ("scatterline", "lines", scatter_chart("Traces", "line")),
    ("radarmarker", "lines", radar_chart("Radar")),
    ("pie", "pie", pie_chart("Shares")),
    ("pie3d", "pie3d", pie3d_chart("Slices")),
]


def document(count=1):
    cx, cy = 6 * 914400, 4 * 914400
    paragraphs = ""
    for n in range(1, count + 1):
        brk = '<w:r><w:br w:type="page"/></w:r>' if n > 1 else ""
        paragraphs += ('<w:p><w:pPr><w:spacing w:before="0" w:after="0" w:line="240" w:lineRule="auto"/></w:pPr>%s'
                       '<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="%d" '
                       'cy="%d"/><wp:docPr id="%d" name="Chart %d"/><a:graphic><a:graphicData '
                       'uri="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart r:id="rId%d"/>'
                       '</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>' % (brk, cx, cy, n, n, n))
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document '
            'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
            'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" %s %s %s><w:body>%s'
            '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
            'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>'
            % (A, C, R, paragraphs))


def write_docx(path, part):
    write_docx_charts(path, [part])


def write_docx_charts(path, parts):
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as package:
        # A fixed date: the same charts make the same bytes, so the
        # LibreOffice conversion cached for them is found again.
        class z:
            @staticmethod
            def writestr(name, data):
                package.writestr(zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0)), data,
                                 compress_type=zipfile.ZIP_DEFLATED)

        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                   'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
                   'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName='
                   '"/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.'
                   'document.main+xml"/><Override PartName="/word/charts/chart1.xml" ContentType="application/vnd.'
                   'openxmlformats-officedocument.drawingml.chart+xml"/></Types>')
        z.writestr("_rels/.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.'
                   'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/officeDocument" '
                   'Target="word/document.xml"/></Relationships>' % rel)
        z.writestr("word/_rels/document.xml.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://'
                   'schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>' % "".join(
                       '<Relationship Id="rId%d" Type="%s/chart" Target="charts/chart%d.xml"/>' % (n + 1, rel, n + 1)
                       for n in range(len(parts))))
        z.writestr("word/document.xml", document(len(parts)))
        for n, part in enumerate(parts):
            z.writestr("word/charts/chart%d.xml" % (n + 1), part)


def bench_parts():
    names = ["North", "South", "East", "West", "Centre"]
    data = [(names[i], [10 + (7 * i + 11 * k) % 60 for k in range(20)]) for i in range(5)]
    kinds = [
        lambda: bar_chart("Columns", "clustered", "col", 150, 0, data, 0, 100, 20),
        lambda: bar_chart("Stacked", "stacked", "col", 100, 100, data, 0, 400, 100),
        lambda: bar_chart("Bars", "clustered", "bar", 80, 20, data, 0, 100, 20),
        lambda: chart_part('<c:lineChart><c:grouping val="standard"/>%s<c:marker val="1"/><c:axId val="1"/>'
                           '<c:axId val="2"/></c:lineChart>' % "".join(
                               series(i, n, v, '<a:ln w="28575">%s</a:ln>' % solid(COLOURS[i]),
                                      '<c:marker><c:symbol val="circle"/><c:size val="7"/></c:marker>', tail=SMOOTH_OFF)
                               for i, (n, v) in enumerate(data)),
                           axis("catAx", 1, 2, "b") + axis("valAx", 2, 1, "l", *value_scaling(0, 100, 20)), "Lines"),
        lambda: chart_part('<c:areaChart><c:grouping val="stacked"/>%s<c:axId val="1"/><c:axId val="2"/></c:areaChart>'
                           % "".join(series(i, n, v, solid(COLOURS[i]) + NO_LINE) for i, (n, v) in enumerate(data)),
                           axis("catAx", 1, 2, "b") + axis("valAx", 2, 1, "l", *value_scaling(0, 400, 100)), "Areas"),
    ]
    return [kinds[n % len(kinds)]() for n in range(50)]


def main():
    out = sys.argv[1]
    if "--bench" in sys.argv[2:]:
        parts = bench_parts()
        write_docx_charts(os.path.join(out, "bench50.docx"), parts)
        write_docx_charts(os.path.join(out, "bench1.docx"), parts[:1])
        for n, part in enumerate(parts):
            with open(os.path.join(out, "bench%d.xml" % (n + 1)), "w") as f:
                f.write(part)
        return
    with open(os.path.join(out, "charts.tsv"), "w") as manifest:
        for name, kind, part in CHARTS:
            write_docx(os.path.join(out, name + ".docx"), part)
            with open(os.path.join(out, name + ".xml"), "w") as f:
                f.write(part)
            colours = COLOURS[:4] if kind.startswith("pie") else COLOURS[:3 if name.startswith(("col", "bar")) else 2]
            if name == "areastandard":
                colours = COLOURS[:1]
            plot = RADAR_PLOT if name.startswith("radar") else PLOT
            manifest.write("%s\t%s\t%s\t%s\n" % (name, kind, ",".join(str(v) for v in plot), ",".join(colours)))


main()
