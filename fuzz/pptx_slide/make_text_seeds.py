#!/usr/bin/env python3
"""Text seeds of fuzz_pptx_slide: text boxes that state every run and
paragraph property (sz, latin, b, i, algn, marL/indent, lnSpc, spcBef/spcAft),
wrap square and none, anchors, insets, vertical text, rotated and flipped
shapes, tabs with tabLst and defTabSz, breaks, CJK, letter spacing,
highlight, normAutofit, date-time and slide-number fields, WordArt bodies,
symbol runs; and the hostile cases: a word of 100,000 characters, 100,000
tabs, defTabSz of 0 and negative, a tabLst of 10,000 stops, sz 0 and
4,000,000, fontScale 0, lnSpcReduction 100 %, spcPts 10^9, insets larger
than the frame, invalid UTF-8 in a:t and in symbol runs, 10^5 paragraphs
in one body, and chart frames whose relationship names no chart part.

usage: make_text_seeds.py (from any folder)
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
NS = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"')
TREE_HEAD = '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>'


def slide(shapes):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:sld %s><p:cSld><p:spTree>%s%s'
            '</p:spTree></p:cSld></p:sld>' % (NS, TREE_HEAD, shapes))


def box(paragraphs, body_pr="", frame='<a:off x="914400" y="914400"/><a:ext cx="3657600" cy="1828800"/>',
        xfrm_attrs=""):
    return ('<p:sp><p:nvSpPr><p:cNvPr id="2" name="t"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr><p:spPr>'
            '<a:xfrm%s>%s</a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr>'
            '<p:txBody><a:bodyPr %s</a:bodyPr><a:lstStyle/>%s</p:txBody></p:sp>'
            % (xfrm_attrs, frame, body_pr if ">" in body_pr else body_pr + ">", paragraphs))


def run(text, props='sz="1800"', face="Liberation Sans", children=""):
    return ('<a:r><a:rPr lang="en-US" %s><a:solidFill><a:srgbClr val="1F3F7F"/></a:solidFill>'
            '<a:latin typeface="%s"/>%s</a:rPr><a:t>%s</a:t></a:r>' % (props, face, children, text))


def para(runs, ppr='algn="l" marL="0" indent="0"', inner=""):
    return '<a:p><a:pPr %s>%s</a:pPr>%s</a:p>' % (ppr, inner, runs)


WORDS = "The quick brown fox jumps over the lazy dog and keeps running far away "


def seeds():
    out = {}
    spacing = ('<a:lnSpc><a:spcPct val="120000"/></a:lnSpc><a:spcBef><a:spcPts val="1250"/></a:spcBef>'
               '<a:spcAft><a:spcPts val="600"/></a:spcAft>')
    faces = ["Liberation Sans", "Liberation Serif", "Arial", "Times New Roman", "Carlito", "Caladea", "DejaVu Sans"]
    out["text_faces.xml"] = slide(box("".join(
        para(run(WORDS, 'sz="1600" b="%d" i="%d"' % (i % 2, i // 2 % 2), f), 'algn="%s" marL="457200" indent="-228600"'
             % (["l", "ctr", "r"][i % 3]), spacing) for i, f in enumerate(faces))))
    for wrap in ["square", "none"]:
        for anchor in ["t", "ctr", "b"]:
            out["text_wrap_%s_%s.xml" % (wrap, anchor)] = slide(box(para(run(WORDS * 3)), 'wrap="%s" anchor="%s" '
                                                                    'lIns="182880" tIns="91440"' % (wrap, anchor)))
    for vert in ["vert", "vert270", "eaVert", "wordArtVert"]:
        out["text_%s.xml" % vert] = slide(box(para(run(WORDS)), 'vert="%s"' % vert))
    out["text_rotated.xml"] = slide(box(para(run(WORDS)), "", xfrm_attrs=' rot="1800000" flipV="1"'))
    out["text_tabs.xml"] = slide(box(para(run("a\tb\tc\td"), 'marL="0" indent="0" defTabSz="457200"',
                                          '<a:tabLst><a:tab pos="1371600" algn="l"/><a:tab pos="2286000"/></a:tabLst>')))
    out["text_breaks.xml"] = slide(box(para(run("one") + '<a:br><a:rPr sz="1800"/></a:br>' + run("two\vthree")) +
                                       '<a:p><a:endParaRPr sz="2400"/></a:p>' + para(run("x" * 300))))
    out["text_cjk.xml"] = slide(box(para(run("\u6f22\u5b57\u304b\u306a\u6f22\u5b57" * 20, face="Noto Sans CJK JP"))))
    out["text_spacing_highlight.xml"] = slide(box(para(
        run("spaced", 'sz="1800" spc="300"') + run("tight", 'sz="1800" spc="-50"') +
        run("marked", children='<a:highlight><a:srgbClr val="FFFF00"/></a:highlight>') +
        run("Small Caps", 'sz="1800" cap="small"'))))
    out["text_autofit.xml"] = slide(box(para(run(WORDS * 4)), '><a:normAutofit fontScale="62500" '
                                        'lnSpcReduction="20000"/>'))
    fields = "".join('<a:fld id="{0000000%d}" type="datetime%d"><a:rPr sz="1400"/><a:t>cached</a:t></a:fld>'
                     '<a:r><a:rPr sz="1400"/><a:t> </a:t></a:r>' % (i % 10, i) for i in range(1, 14))
    out["text_fields.xml"] = slide(box(para(fields + '<a:fld type="slidenum"><a:rPr sz="1400"/><a:t>9</a:t></a:fld>')))
    out["text_wordart.xml"] = slide(box(para(run("WordArt", 'sz="4000"', children='<a:ln w="12700"><a:solidFill>'
                                                  '<a:srgbClr val="FF0000"/></a:solidFill></a:ln>')), 'fromWordArt="1"'))
    out["text_symbol.xml"] = slide(box(para(run("a\uf06cb\uf0a7", children='<a:sym typeface="Symbol"/>'))))

    # Hostile bodies.
    out["hostile_text_long_word.xml"] = slide(box(para(run("m" * 100000))))
    out["hostile_text_tabs.xml"] = slide(box(para(run("\t" * 100000))))
    for label, value in [("0", "0"), ("neg", "-914400")]:
        out["hostile_text_deftab_%s.xml" % label] = slide(box(para(run("a\tb\tc"), 'defTabSz="%s"' % value)))
    stops = "".join('<a:tab pos="%d"/>' % (91 * (10000 - i)) for i in range(10000))
    out["hostile_text_tablst.xml"] = slide(box(para(run("a\tb\t" * 50), inner="<a:tabLst>%s</a:tabLst>" % stops)))
    for sz in ["0", "4000000"]:
        out["hostile_text_sz_%s.xml" % sz] = slide(box(para(run(WORDS, 'sz="%s"' % sz))))
    out["hostile_text_autofit.xml"] = slide(box(para(run(WORDS)), '><a:normAutofit fontScale="0" '
                                                'lnSpcReduction="100%"/>'))
    out["hostile_text_spcpts.xml"] = slide(box(para(run(WORDS), inner='<a:spcBef><a:spcPts val="1000000000"/>'
                                                    '</a:spcBef><a:lnSpc><a:spcPts val="1000000000"/></a:lnSpc>')))
    out["hostile_text_insets.xml"] = slide(box(para(run(WORDS)), 'lIns="9144000" rIns="9144000" tIns="6858000"'))
    out["hostile_text_paragraphs.xml"] = slide(box(para(run("first")) + "<a:p/>" * 100000))
    out["hostile_text_chart_rel.xml"] = slide(
        '<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="5" name="c"/><p:cNvGraphicFramePr/><p:nvPr/>'
        '</p:nvGraphicFramePr><p:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="914400"/></p:xfrm><a:graphic>'
        '<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart '
        'xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" r:id="rIdNone"/><c:chart '
        'xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" r:id="rIdPic"/></a:graphicData>'
        '</a:graphic></p:graphicFrame>' + box(para(run("after the chart"))))
    return out


def main():
    os.makedirs(os.path.join(HERE, "seeds"), exist_ok=True)
    for name, text in seeds().items():
        with open(os.path.join(HERE, "seeds", name), "w", encoding="utf-8") as f:
            f.write(text)
    # Invalid UTF-8 cannot pass through str: written as bytes.
    bad = slide(box(para(run("bad \x00SPLIT\x00 utf8") + run("sym \x00SYM\x00", children='<a:sym typeface="Symbol"/>'))))
    data = bad.encode("utf-8").replace(b"\x00SPLIT\x00", b"\xc3 \xff\xfe \xe2\x82").replace(b"\x00SYM\x00",
                                                                                            b"\xef\x81 \xef\x81")
    with open(os.path.join(HERE, "seeds", "hostile_text_utf8.xml"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
