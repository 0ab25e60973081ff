#!/usr/bin/python3
"""Writes the workbooks of the sheet-pass benchmark: ROWS rows of an input
column and four shared blocks (arithmetic, SUM over formula cells, DATEDIF
over TODAY, IF over MOD), every formula marked ca="1" with a stale value;
and a one-cell workbook for the fixed costs.

Usage: make_sheet_pass_bench.py big.xlsx small.xlsx [rows]
"""
import sys
import zipfile

PACKAGE = {
    "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
    'package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
    'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/'
    'workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
    '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.'
    'spreadsheetml.worksheet+xml"/></Types>',
    "_rels/.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
    'package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/'
    '2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml": '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/'
    'spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
    '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>',
    "xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.'
    'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.'
    'org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
}
BLOCKS = [("B", "A1*2+1"), ("C", "SUM(A1:B1)"), ("D", 'DATEDIF(A1+40000,TODAY(),"m")'), ("E", "IF(MOD(A1,2)=0,B1,C1)")]


def write(path, rows):
    out = ['<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/'
           'spreadsheetml/2006/main"><sheetData>']
    for r in range(1, rows + 1):
        out.append('<row r="%d"><c r="A%d"><v>%d</v></c>' % (r, r, r % 997))
        if rows > 1:
            for si, (col, text) in enumerate(BLOCKS):
                if r == 1:
                    f = '<f t="shared" ca="1" ref="%s1:%s%d" si="%d">%s</f>' % (
                        col, col, rows, si, text.replace("&", "&amp;").replace('"', "&quot;"))
                else:
                    f = '<f t="shared" ca="1" si="%d"/>' % si
                out.append('<c r="%s%d">%s<v>-999</v></c>' % (col, r, f))
        out.append("</row>")
    out.append("</sheetData></worksheet>")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in PACKAGE.items():
            z.writestr(name, text)
        z.writestr("xl/worksheets/sheet1.xml", "".join(out))


def main():
    rows = int(sys.argv[3]) if len(sys.argv) > 3 else 20000
    write(sys.argv[1], rows)
    write(sys.argv[2], 1)


if __name__ == "__main__":
    main()
