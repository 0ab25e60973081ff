#!/usr/bin/python3
"""A workbook with a pivot table, from flat ODS this script writes and
LibreOffice headless converts to BIFF8 (pivot.xls): a data sheet of regions,
products and sales and, on a second sheet, a pivot table summing the sales
by region (rows) and product (columns), with its result cells.

usage: make_pivot_fixture.py OUTDIR
"""
import os
import sys

import fods_to_xls

OUT = os.path.abspath(sys.argv[1])
ROWS = [("Region", "Product", "Sales"), ("North", "Pens", 10), ("South", "Pens", 7), ("North", "Ink", 5),
        ("East", "Ink", 12), ("South", "Paper", 3), ("East", "Pens", 8)]


def cell(value):
    if isinstance(value, str):
        return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % value
    return ('<table:table-cell office:value-type="float" office:value="%d"><text:p>%d</text:p></table:table-cell>'
            % (value, value))


# LibreOffice headless does not run the pivot table, so its result cells
# (where LibreOffice places them: rows 3-8) are written here.
RESULT = [(), (), ("Sum - Sales", "Product"), ("Region", "Ink", "Paper", "Pens", "Total Result"),
          ("East", 12, "", 8, 20), ("North", 5, "", 10, 15), ("South", "", 3, 7, 10),
          ("Total Result", 17, 3, 25, 45)]


def rows(table):
    return "".join("<table:table-row>%s</table:table-row>" % ("".join(cell(v) if v != "" else "<table:table-cell/>"
                                                                     for v in row) or "<table:table-cell/>")
                   for row in table)


data = rows(ROWS)
result = rows(RESULT)
last = len(ROWS)
body = ('<table:table table:name="Data">%s</table:table>'
        '<table:table table:name="Pivot">%s</table:table>'
        '<table:data-pilot-tables><table:data-pilot-table table:name="Sales by region" '
        'table:target-range-address="Pivot.A1:Pivot.E8">'
        '<table:source-cell-range table:cell-range-address="Data.A1:Data.C%d"/>'
        '<table:data-pilot-field table:source-field-name="Region" table:orientation="row">'
        '<table:data-pilot-level table:show-empty="false"/></table:data-pilot-field>'
        '<table:data-pilot-field table:source-field-name="Product" table:orientation="column">'
        '<table:data-pilot-level table:show-empty="false"/></table:data-pilot-field>'
        '<table:data-pilot-field table:source-field-name="Sales" table:orientation="data" table:function="sum"/>'
        '</table:data-pilot-table></table:data-pilot-tables>' % (data, result, last))
fods_to_xls.convert(fods_to_xls.namespaces("office", "table", "text"), body, "pivot", OUT)
