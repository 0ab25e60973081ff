#!/usr/bin/env python3
"""Number-format fixture for the cell formatter, judged by independent tools.

  make_numfmt_fixture.py OUTDIR
  make_numfmt_fixture.py --bench OUT.xls ROWS   ROWS x 20 codes, no judging

Writes a small XLSX per date system (one column per format code, values
down the rows), has LibreOffice convert each to XLS (its BIFF8 export), and
records for every numeric cell of the XLS:
  - xlrd (formatting_info=True): row, column, value, XF index, format text;
  - LibreOffice's CSV of the XLS with texts as shown;
  - ssconvert -O format=preserve CSV of the XLS.
Output OUTDIR/numfmt<system>.xls and OUTDIR/numfmt<system>.cells, lines:
  row<TAB>col<TAB>repr(value)<TAB>xf<TAB>format<TAB>libreoffice<TAB>ssconvert
"""
import csv
import os
import subprocess
import sys
import tempfile
import zipfile
from xml.sax.saxutils import escape

CODES = ['General', '0', '0.00', '#,##0', '#,##0;(#,##0)', '0;-0;"zero"', '???', '00000', '0%', '0.00%',
         '0.00E+00', '# ?/?', '@', 'd-mmm-yy', 'mm/dd/yyyy', 'h:mm AM/PM', 'mm:ss', 'ddd', 'dddd', 'mmmm',
         'dddd, mmmm d, yyyy', '#,##0.00', '0.0', '000', 'yyyy-mm-dd', 'm/d/yy', 'h:mm', 'hh:mm:ss', 'mmm d',
         'dd/mm/yyyy', 'd mmmm yyyy', 'yy', 'h:mm:ss AM/PM', '"Total "0', '0" kg"', '#,##0;-#,##0',
         '0.000', '#0.0#', 'mmm-yy', 'ddd d mmm']
VALUES = [44260.5208333333, 1234.5678, 0.0, -1234.0, 7.0, 0.1234, 36526.75, 2.005, 45000.0]


def column_name(i):
    name = ''
    i += 1
    while i:
        i, r = divmod(i - 1, 26)
        name = chr(65 + r) + name
    return name


def write_xlsx(path, date1904, codes=None, values=None):
    global CODES, VALUES
    saved = CODES, VALUES
    CODES, VALUES = codes or CODES, values or VALUES
    try:
        write_xlsx_codes(path, date1904)
    finally:
        CODES, VALUES = saved


def write_xlsx_codes(path, date1904):
    fmts = ''.join('<numFmt numFmtId="%d" formatCode="%s"/>' % (164 + i, escape(c, {'"': '&quot;'}))
                   for i, c in enumerate(CODES))
    xfs = '<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>' + ''.join(
        '<xf numFmtId="%d" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>' % (164 + i)
        for i in range(len(CODES)))
    styles = ('<?xml version="1.0" encoding="UTF-8"?>'
              '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
              '<numFmts count="%d">%s</numFmts>'
              '<fonts count="1"><font><sz val="10"/><name val="Arial"/></font></fonts>'
              '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
              '<borders count="1"><border/></borders>'
              '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
              '<cellXfs count="%d">%s</cellXfs></styleSheet>') % (len(CODES), fmts, len(CODES) + 1, xfs)
    cols = '<cols><col min="1" max="%d" width="40" customWidth="1"/></cols>' % len(CODES)
    rows = ''
    for r, v in enumerate(VALUES):
        cells = ''.join('<c r="%s%d" s="%d"><v>%r</v></c>' % (column_name(c), r + 1, c + 1, v)
                        for c in range(len(CODES)))
        rows += '<row r="%d">%s</row>' % (r + 1, cells)
    sheet = ('<?xml version="1.0" encoding="UTF-8"?>'
             '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">%s'
             '<sheetData>%s</sheetData></worksheet>') % (cols, rows)
    workbook = ('<?xml version="1.0" encoding="UTF-8"?>'
                '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
                '<workbookPr%s/><sheets><sheet name="Codes" sheetId="1" r:id="rId1"/></sheets></workbook>'
                ) % (' date1904="1"' if date1904 else '')
    rels = ('<?xml version="1.0" encoding="UTF-8"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
            '</Relationships>')
    root_rels = ('<?xml version="1.0" encoding="UTF-8"?>'
                 '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                 '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
                 '</Relationships>')
    types = ('<?xml version="1.0" encoding="UTF-8"?>'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
             '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
             '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
             '</Types>')
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', types)
        z.writestr('_rels/.rels', root_rels)
        z.writestr('xl/workbook.xml', workbook)
        z.writestr('xl/_rels/workbook.xml.rels', rels)
        z.writestr('xl/styles.xml', styles)
        z.writestr('xl/worksheets/sheet1.xml', sheet)


def soffice(args, outdir, profile):
    env = dict(os.environ, LC_ALL='en_US.UTF-8', LANG='en_US.UTF-8')
    subprocess.run(['soffice', '-env:UserInstallation=file://' + profile, '--headless', '--convert-to'] + args +
                   ['--outdir', outdir], check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=300)


def read_csv(path):
    with open(path, newline='', encoding='utf-8') as f:
        return list(csv.reader(f))


def bench(out, rows):
    codes = CODES[1:11] + CODES[13:20] + CODES[24:27]
    values = [VALUES[r % len(VALUES)] + r for r in range(rows)]
    with tempfile.TemporaryDirectory() as tmp:
        xlsx = os.path.join(tmp, os.path.splitext(os.path.basename(out))[0] + '.xlsx')
        write_xlsx(xlsx, False, codes, values)
        soffice(['xls', xlsx], os.path.dirname(os.path.abspath(out)) or '.', os.path.join(tmp, 'profile'))


def main():
    if sys.argv[1] == '--bench':
        bench(sys.argv[2], int(sys.argv[3]))
        return
    import xlrd
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        profile = os.path.join(tmp, 'profile')
        for system in (1900, 1904):
            base = 'numfmt%d' % system
            xlsx = os.path.join(tmp, base + '.xlsx')
            write_xlsx(xlsx, system == 1904)
            soffice(['xls', xlsx], out, profile)
            xls = os.path.join(out, base + '.xls')
            lo_dir = os.path.join(tmp, 'lo')
            os.makedirs(lo_dir, exist_ok=True)
            soffice(['csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1', xls], lo_dir,
                    profile)
            lo = read_csv(os.path.join(lo_dir, base + '-Codes.csv'))
            gn_path = os.path.join(tmp, base + '.gn.csv')
            env = dict(os.environ, LC_ALL='en_US.UTF-8', LANG='en_US.UTF-8')
            subprocess.run(['ssconvert', '-O', 'format=preserve', '--export-type=Gnumeric_stf:stf_assistant', xls,
                            gn_path], check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=300)
            gn = read_csv(gn_path)
            book = xlrd.open_workbook(xls, formatting_info=True)
            sheet = book.sheet_by_index(0)
            with open(os.path.join(out, base + '.cells'), 'w', encoding='utf-8') as f:
                for r in range(sheet.nrows):
                    for c in range(sheet.ncols):
                        cell = sheet.cell(r, c)
                        if cell.ctype not in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                            continue
                        xf = book.xf_list[cell.xf_index]
                        fmt = book.format_map[xf.format_key].format_str
                        lo_text = lo[r][c] if r < len(lo) and c < len(lo[r]) else ''
                        gn_text = gn[r][c] if r < len(gn) and c < len(gn[r]) else ''
                        f.write('%d\t%d\t%r\t%d\t%s\t%s\t%s\n' % (r, c, cell.value, cell.xf_index, fmt, lo_text,
                                                                  gn_text))


if __name__ == '__main__':
    main()
