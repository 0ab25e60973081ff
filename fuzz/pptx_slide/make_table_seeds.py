#!/usr/bin/env python3
"""Table and placeholder seeds of fuzz_pptx_slide: tables with each built-in
style id and each look flag, gridSpan/hMerge, rowSpan/vMerge, tcPr borders,
fills, margins and anchors, rtl; placeholders of every type without xfrm;
and the hostile cases: lvl -1, 9 and 100, no gridCol, tc beyond the grid,
gridSpan of 10^6, rowSpan past the last row, 100,000 rows (bounded: a
750 kB seed of 5,000 rows stands for them), an unknown tableStyleId, buSzPct
0 and 10^6, a buChar of invalid UTF-8, and numbered lists of 3,000 items.

usage: make_table_seeds.py (from any folder)
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
NS = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"')
TREE_HEAD = '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>'
STYLES = ["{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}", "{21E4AEA4-8DFA-4A89-87EB-49C32662AFE0}",
          "{F5AB1C69-6EDB-4FF4-983F-18BD219EF322}", "{00A15C55-8517-42AA-B614-E9B94910E393}",
          "{7DF18680-E054-41AD-8BC1-D1AEF772440D}", "{93296810-A885-4BE3-A3E7-6D5BEEA58F35}"]
FLAGS = ["firstRow", "bandRow", "lastRow", "firstCol", "bandCol", "lastCol"]


def slide(shapes):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:sld %s><p:cSld><p:spTree>%s%s'
            '</p:spTree></p:cSld></p:sld>' % (NS, TREE_HEAD, shapes))


def frame(tbl, cx=6096000):
    return ('<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="5" name="t"/><p:cNvGraphicFramePr/><p:nvPr/>'
            '</p:nvGraphicFramePr><p:xfrm><a:off x="914400" y="914400"/><a:ext cx="%d" cy="1828800"/></p:xfrm>'
            '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/table">%s'
            '</a:graphicData></a:graphic></p:graphicFrame>' % (cx, tbl))


def cell(text="x", attrs="", tcpr="<a:tcPr/>"):
    return ('<a:tc%s><a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang="en-US" sz="1400"/><a:t>%s</a:t>'
            '</a:r></a:p></a:txBody>%s</a:tc>' % (attrs, text, tcpr))


def grid(n, w=1524000):
    return "<a:tblGrid>" + '<a:gridCol w="%d"/>' % w * n + "</a:tblGrid>"


def row(cells, h=370840):
    return '<a:tr h="%d">%s</a:tr>' % (h, "".join(cells))


def table(rows, columns=4, props="", style=STYLES[0]):
    sid = '<a:tableStyleId>%s</a:tableStyleId>' % style if style else ""
    return '<a:tbl><a:tblPr %s>%s</a:tblPr>%s%s</a:tbl>' % (props, sid, grid(columns), "".join(rows))


def plain(n_rows=3, n_cols=4):
    return [row([cell("r%dc%d" % (i, j)) for j in range(n_cols)]) for i in range(n_rows)]


def ph(type_="", idx="", body="<a:p><a:r><a:t>text</a:t></a:r></a:p>", extra=""):
    attrs = (' type="%s"' % type_ if type_ else "") + (' idx="%s"' % idx if idx else "") + extra
    return ('<p:sp><p:nvSpPr><p:cNvPr id="2" name="ph %s"/><p:cNvSpPr/><p:nvPr><p:ph%s/></p:nvPr></p:nvSpPr>'
            '<p:spPr/><p:txBody><a:bodyPr/>%s</p:txBody></p:sp>' % (type_, attrs, body))


def paragraphs(n, ppr):
    return "".join('<a:p><a:pPr%s</a:pPr><a:r><a:t>item %d</a:t></a:r></a:p>' % (ppr, i) for i in range(n))


def seeds():
    out = {}
    for k, style in enumerate(STYLES):
        out["table_style%d.xml" % (k + 1)] = slide(frame(table(plain(), props='firstRow="1" bandRow="1"', style=style)))
    for flag in FLAGS:
        out["table_look_%s.xml" % flag] = slide(frame(table(plain(4, 4), props='%s="1"' % flag)))
    out["table_all_flags.xml"] = slide(frame(table(plain(4, 4), props=" ".join('%s="1"' % f for f in FLAGS))))
    out["table_no_style.xml"] = slide(frame(table(plain(), style=None)))
    out["table_rtl.xml"] = slide(frame(table(plain(), props='rtl="1"')))
    red = '<a:solidFill><a:srgbClr val="FF0000"/></a:solidFill>'
    border = '<a:lnL w="38100"><a:solidFill><a:srgbClr val="00FF00"/></a:solidFill><a:prstDash val="dash"/></a:lnL>'
    out["table_tcpr.xml"] = slide(frame(table([row([
        cell(tcpr='<a:tcPr marL="0" marR="182880" marT="91440" marB="0" anchor="ctr">%s%s</a:tcPr>' % (border, red)),
        cell(tcpr='<a:tcPr anchor="b"><a:lnB><a:noFill/></a:lnB><a:noFill/></a:tcPr>'),
        cell(), cell()])])))
    out["table_merges.xml"] = slide(frame(table([
        row([cell(attrs=' gridSpan="2" rowSpan="2"'), cell(attrs=' hMerge="1"'), cell(), cell()]),
        row([cell(attrs=' gridSpan="2" vMerge="1"'), cell(attrs=' hMerge="1" vMerge="1"'), cell(), cell()]),
        row([cell(), cell(), cell(), cell()])])))
    out["table_grow.xml"] = slide(frame(table([row([cell(" ".join(["word"] * 200))] + [cell()] * 3, h=100)])))
    # Hostile tables.
    out["hostile_table_no_gridcol.xml"] = slide(frame('<a:tbl><a:tblPr/><a:tblGrid/>%s</a:tbl>' % "".join(plain())))
    out["hostile_table_tc_beyond.xml"] = slide(frame(table([row([cell()] * 50)], columns=2)))
    out["hostile_table_gridspan.xml"] = slide(frame(table([row([cell(attrs=' gridSpan="1000000"'), cell()])])))
    out["hostile_table_rowspan.xml"] = slide(frame(table([row([cell(attrs=' rowSpan="99"')] + [cell()] * 3)] + plain(1))))
    out["hostile_table_vmerge_alone.xml"] = slide(frame(table([row([cell(attrs=' vMerge="1"')] * 4)])))
    out["hostile_table_unknown_style.xml"] = slide(frame(table(plain(), style="{00000000-1111-2222-3333-444444444444}")))
    out["hostile_table_rows.xml"] = slide(frame(table([row([cell("")], h=9144)] * 5000, columns=1)))
    out["hostile_table_no_h.xml"] = slide(frame(table(['<a:tr>%s</a:tr>' % cell()] + plain(1))))
    # Placeholders without xfrm: every type, default frames.
    for type_ in ["title", "ctrTitle", "subTitle", "body", "dt", "ftr", "sldNum", "hdr", "pic", "tbl", ""]:
        out["ph_%s.xml" % (type_ or "none")] = slide(ph(type_, "1" if type_ in ("body", "") else ""))
    out["ph_sldnum_quarter.xml"] = slide(ph("sldNum", extra=' sz="quarter"'))
    # Bullets and numbers.
    for scheme in ["arabicPeriod", "alphaLcParenBoth", "romanUcPeriod", "romanLcParenR", "alphaUcPeriod"]:
        out["bullets_%s.xml" % scheme] = slide(ph("body", "1", paragraphs(30, '><a:buAutoNum type="%s"/>' % scheme)))
    out["bullets_levels.xml"] = slide(ph("body", "1", "".join(
        paragraphs(1, ' lvl="%s"><a:buAutoNum type="arabicPeriod"/>' % lvl) for lvl in ["-1", "0", "8", "9", "100"])))
    out["bullets_chars.xml"] = slide(ph("body", "1", paragraphs(
        3, '><a:buSzPct val="75000"/><a:buFont typeface="Wingdings"/><a:buChar char="&#167;"/>') + paragraphs(
        2, '><a:buClr><a:srgbClr val="FF0000"/></a:buClr><a:buFont typeface="+mj-lt"/><a:buChar char="&#8211;"/>')))
    out["hostile_bullet_size.xml"] = slide(ph("body", "1", paragraphs(1, '><a:buSzPct val="0"/><a:buChar char="*"/>') +
                                              paragraphs(1, '><a:buSzPct val="1000000"/><a:buChar char="*"/>') +
                                              paragraphs(1, '><a:buSzPts val="99999999999"/><a:buChar char="*"/>')))
    out["hostile_numbers_3000.xml"] = slide(ph("body", "1", paragraphs(3000, '><a:buAutoNum type="romanUcPeriod"/>')))
    return out


def main():
    os.makedirs(os.path.join(HERE, "seeds"), exist_ok=True)
    for name, text in seeds().items():
        with open(os.path.join(HERE, "seeds", name), "w") as f:
            f.write(text)
    # A buChar of invalid UTF-8 cannot be a Python str.
    invalid = slide(ph("body", "1", paragraphs(2, '><a:buChar char="@"/>'))).encode().replace(b'char="@"', b'char="\xc3\x28"')
    with open(os.path.join(HERE, "seeds", "hostile_bullet_utf8.xml"), "wb") as f:
        f.write(invalid)


if __name__ == "__main__":
    main()
