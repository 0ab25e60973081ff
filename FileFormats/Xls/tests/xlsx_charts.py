#!/usr/bin/python3
"""Prints, for every chart part of an XLSX file, the lines the XLS chart
test compares: chart kind, grouping, title, legend position, axis kinds and
each series' name with its name, value and category references, its
values and its category texts; with --markers also its marker symbol and
size (points), "-" without a marker element, and its points' own solid
fills as index:RRGGBB.

usage: xlsx_charts.py BOOK.xlsx OUT.txt [--markers]
"""
import sys
import zipfile

import xml.etree.ElementTree as etree

C = "{http://schemas.openxmlformats.org/drawingml/2006/chart}"
A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
KINDS = ("areaChart", "barChart", "lineChart", "radarChart", "scatterChart", "pieChart", "bar3DChart",
         "line3DChart", "ofPieChart", "pie3DChart", "area3DChart", "bubbleChart", "doughnutChart")


def local(node):
    return node.tag.rsplit("}", 1)[-1]


def val(node, path, default=""):
    found = node.find(path)
    return found.get("val", default) if found is not None else default


def text_of(node):
    return "".join(t.text or "" for t in node.iter(A + "t")) if node is not None else ""


def main():
    markers = "--markers" in sys.argv[3:]
    lines = []
    with zipfile.ZipFile(sys.argv[1]) as book:
        for name in sorted(n for n in book.namelist() if n.startswith("xl/charts/chart") and n.endswith(".xml")):
            chart = etree.fromstring(book.read(name)).find(C + "chart")
            plot = chart.find(C + "plotArea")
            group = next(g for g in plot if local(g) in KINDS)
            kind = local(group)
            grouping = val(group, C + "grouping", "-") if kind not in ("pieChart", "doughnutChart") else "-"
            title = text_of(chart.find(C + "title"))
            legend = val(chart, C + "legend/" + C + "legendPos", "-") if chart.find(C + "legend") is not None else "-"
            axes = ",".join(local(a) for a in plot if local(a).endswith("Ax"))
            series = group.findall(C + "ser")
            head = "chart %s %s title=%s legend=%s axes=%s series=%d" % (kind, grouping, title, legend, axes or "-",
                                                                         len(series))
            rows = []
            for ser in series:
                tx = ser.find(C + "tx")
                ser_name = "".join(v.text or "" for v in tx.iter(C + "v")) if tx is not None else ""
                name_ref = tx.findtext(".//" + C + "f", "-") if tx is not None else "-"
                # Scatter series keep their values as y values.
                value_node = ser.find(C + "val") if ser.find(C + "val") is not None else ser.find(C + "yVal")
                values = value_node.findtext(".//" + C + "f", "-") if value_node is not None else "-"
                cats = ser.findtext(C + "cat//" + C + "f", "-")
                numbers = ",".join("%g" % float(v.text) for v in value_node.iter(C + "v")) \
                    if value_node is not None else ""
                labels = ",".join(v.text or "" for v in ser.find(C + "cat").iter(C + "v")) \
                    if ser.find(C + "cat") is not None else ""
                row = "  series %s %s %s %s values=%s categories=%s" % (ser_name, name_ref, values, cats, numbers,
                                                                        labels)
                if markers:
                    marker = ser.find(C + "marker")
                    row += " marker=%s/%s" % (val(marker, C + "symbol", "-") if marker is not None else "-",
                                              val(marker, C + "size", "-") if marker is not None else "-")
                    fills = []
                    for point in ser.findall(C + "dPt"):
                        colour = point.find(C + "spPr/" + A + "solidFill/" + A + "srgbClr")
                        if colour is not None:
                            fills.append("%s:%s" % (val(point, C + "idx"), colour.get("val").upper()))
                    row += " points=%s" % (",".join(fills) or "-")
                rows.append(row)
            lines.append("\n".join([head] + rows))
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        for block in sorted(lines):
            out.write(block + "\n")


if __name__ == "__main__":
    main()
