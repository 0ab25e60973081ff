#!/usr/bin/env python3
"""Shape seeds of fuzz_pptx_slide: presets with adjust values, lnRef and
fillRef, dashes, custom paths with and without w/h, outer shadows, flipped
and rotated groups, connectors with arrowheads, pictures with srcRect, lum,
duotone, clrChange, in an ellipse and in custom geometry; and the hostile
cases: ext of 0, negative and 10^12 EMU, rot of +-2^31, paths with w/h of 0
or negative, 70,000 commands (past the bound), cubicBezTo with missing points, an avLst of
1,000 guides, zero-length arrowed lines, srcRect negative or l + r >= 100 %,
and an OLE object whose VML fallback names no part.

usage: make_shape_seeds.py (from any folder)
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
NS = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"')
TREE_HEAD = ('<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>')


def slide(shapes):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:sld %s><p:cSld><p:spTree>%s%s'
            '</p:spTree></p:cSld></p:sld>' % (NS, TREE_HEAD, shapes))


def xfrm(x, y, cx, cy, extra=""):
    return '<a:xfrm%s><a:off x="%s" y="%s"/><a:ext cx="%s" cy="%s"/></a:xfrm>' % (extra, x, y, cx, cy)


def sp(geometry, fill='<a:solidFill><a:srgbClr val="CC3333"/></a:solidFill>', ln="", frame=None, style="",
       effects="", name="sp"):
    frame = frame or xfrm(914400, 914400, 2743200, 1828800)
    return ('<p:sp><p:nvSpPr><p:cNvPr id="2" name="%s"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>%s%s%s%s%s</p:spPr>'
            '%s</p:sp>' % (name, frame, geometry, fill, ln, effects, style))


def prst(name, av=""):
    return '<a:prstGeom prst="%s"><a:avLst>%s</a:avLst></a:prstGeom>' % (name, av)


def cust(paths):
    return '<a:custGeom><a:avLst/><a:gdLst/><a:pathLst>%s</a:pathLst></a:custGeom>' % paths


def cxn(preset, head="triangle", tail="arrow", frame=None):
    frame = frame or xfrm(914400, 914400, 2743200, 914400)
    return ('<p:cxnSp><p:nvCxnSpPr><p:cNvPr id="3" name="c"/><p:cNvCxnSpPr/><p:nvPr/></p:nvCxnSpPr><p:spPr>%s%s'
            '<a:ln w="25400"><a:solidFill><a:srgbClr val="3333CC"/></a:solidFill><a:headEnd type="%s"/>'
            '<a:tailEnd type="%s"/></a:ln></p:spPr></p:cxnSp>' % (frame, prst(preset), head, tail))


def pic(blip_children="", geometry=prst("rect"), src_rect="", frame=None, ln="", embed="rIdPic"):
    frame = frame or xfrm(914400, 914400, 1828800, 1828800)
    return ('<p:pic><p:nvPicPr><p:cNvPr id="4" name="p"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>'
            '<a:blip r:embed="%s">%s</a:blip>%s<a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr>%s%s%s'
            '</p:spPr></p:pic>' % (embed, blip_children, src_rect, frame, geometry, ln))


LINE = '<a:ln w="19050"><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:ln>'
STYLE = ('<p:style><a:lnRef idx="2"><a:srgbClr val="00AA00"/></a:lnRef><a:fillRef idx="1"><a:srgbClr val="AA00AA"/>'
         '</a:fillRef><a:effectRef idx="0"><a:srgbClr val="000000"/></a:effectRef><a:fontRef idx="minor">'
         '<a:srgbClr val="FFFFFF"/></a:fontRef></p:style>')
TRIANGLE = ('<a:path w="100" h="100"><a:moveTo><a:pt x="0" y="100"/></a:moveTo><a:lnTo><a:pt x="50" y="0"/></a:lnTo>'
            '<a:cubicBezTo><a:pt x="70" y="20"/><a:pt x="90" y="60"/><a:pt x="100" y="100"/></a:cubicBezTo>'
            '<a:close/></a:path>')


def seeds():
    out = {}
    for name, av in [("rect", ""), ("ellipse", ""), ("roundRect", '<a:gd name="adj" fmla="val 0"/>'),
                     ("roundRect", '<a:gd name="adj" fmla="val 40000"/>'), ("rightArrow", ""), ("upArrow", ""),
                     ("star5", ""), ("wedgeRectCallout", '<a:gd name="adj1" fmla="val -20000"/>'),
                     ("line", ""), ("noSuchPreset", "")]:
        label = name + ("_adj" + av.split("val ")[1].split('"')[0].lstrip("-") if av else "")
        out["shape_preset_%s.xml" % label] = slide(sp(prst(name, av), ln=LINE))
    out["shape_styles.xml"] = slide(sp(prst("rect"), fill="", style=STYLE))
    for dash in ["dash", "dot", "lgDashDot", "sysDashDotDot"]:
        out["shape_dash_%s.xml" % dash] = slide(sp(prst("rect"), ln='<a:ln w="38100"><a:solidFill><a:srgbClr '
                                                   'val="0000FF"/></a:solidFill><a:prstDash val="%s"/></a:ln>' % dash))
    out["shape_cust.xml"] = slide(sp(cust(TRIANGLE), ln='<a:ln><a:tailEnd type="arrow"/></a:ln>'))
    out["shape_cust_no_size.xml"] = slide(sp(cust(TRIANGLE.replace(' w="100" h="100"', "")), ln=LINE))
    out["shape_shadow.xml"] = slide(sp(prst("ellipse"), effects='<a:effectLst><a:outerShdw dist="190500" '
                                       'dir="2700000" sx="90000" sy="90000"><a:srgbClr val="444444"/></a:outerShdw>'
                                       '</a:effectLst>'))
    out["shape_flips.xml"] = slide(sp(prst("rightArrow"), frame=xfrm(914400, 914400, 2743200, 914400,
                                                                      ' rot="1800000" flipH="1" flipV="true"')))
    group = ('<p:grpSp><p:nvGrpSpPr><p:cNvPr id="9" name="g"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>'
             '<a:xfrm rot="5400000" flipH="1"><a:off x="914400" y="914400"/><a:ext cx="3657600" cy="2743200"/>'
             '<a:chOff x="0" y="0"/><a:chExt cx="3657600" cy="2743200"/></a:xfrm></p:grpSpPr>%s%s</p:grpSp>')
    out["shape_group_flipped.xml"] = slide(group % (sp(prst("rightArrow"), frame=xfrm(0, 0, 1828800, 914400,
                                                                                         ' rot="2700000"')),
                                                    cxn("bentConnector3")))
    for preset in ["straightConnector1", "bentConnector3", "curvedConnector3"]:
        out["shape_connector_%s.xml" % preset] = slide(cxn(preset, head="oval", tail="arrow"))
    out["shape_pic_plain.xml"] = slide(pic(ln=LINE))
    out["shape_pic_effects.xml"] = slide(
        pic('<a:lum bright="20000" contrast="-10000"/><a:grayscl/>', src_rect='<a:srcRect l="25000" r="25000"/>',
            frame=xfrm(914400, 914400, 1828800, 1828800, ' rot="5400000" flipH="true"')))
    out["shape_pic_duotone.xml"] = slide(pic('<a:duotone><a:prstClr val="black"/><a:srgbClr val="FF8800"/>'
                                             '</a:duotone>'))
    out["shape_pic_clrchange.xml"] = slide(pic('<a:clrChange><a:clrFrom><a:srgbClr val="FF0000"/></a:clrFrom>'
                                               '<a:clrTo><a:srgbClr val="00FF00"><a:alpha val="0"/></a:srgbClr>'
                                               '</a:clrTo></a:clrChange><a:biLevel thresh="50000"/>'))
    out["shape_pic_ellipse.xml"] = slide(pic(geometry=prst("ellipse"), ln=LINE))
    out["shape_pic_custgeom.xml"] = slide(pic(geometry=cust(TRIANGLE), ln=LINE))
    out["shape_pic_huge.xml"] = slide(pic(embed="rIdHuge"))
    ole = ('<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="5" name="o"/><p:cNvGraphicFramePr/><p:nvPr/>'
           '</p:nvGraphicFramePr><p:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="914400"/></p:xfrm><a:graphic>'
           '<a:graphicData uri="http://schemas.openxmlformats.org/presentationml/2006/ole"><p:oleObj spid="_x0000_s1"'
           ' r:id="rIdPic"/></a:graphicData></a:graphic></p:graphicFrame>')
    out["hostile_ole_no_part.xml"] = slide(ole)
    # Hostile.
    for label, (cx, cy) in {"zero": (0, 0), "negative": (-914400, -5), "huge": (10 ** 12, 10 ** 12)}.items():
        out["hostile_ext_%s.xml" % label] = slide(sp(prst("ellipse"), frame=xfrm(0, 0, cx, cy)) +
                                                  pic(frame=xfrm(0, 0, cx, cy)))
    for rot in ["2147483647", "-2147483648", "99999999999999999999"]:
        out["hostile_rot_%s.xml" % rot.lstrip("-")[:4] + ("n" if rot.startswith("-") else "")] = slide(
            sp(prst("rect"), frame=xfrm(0, 0, 914400, 914400, ' rot="%s"' % rot)))
    for w, h in [("0", "0"), ("-100", "-100")]:
        out["hostile_path_wh_%s.xml" % w] = slide(sp(cust(TRIANGLE.replace('w="100" h="100"', 'w="%s" h="%s"' % (w, h)))))
    # Beyond the reader's bound of 65,536 commands (a million would make a 37 MB seed).
    many = '<a:path w="10" h="10">' + '<a:lnTo/>' * 70000 + '</a:path>'
    out["hostile_path_many.xml"] = slide(sp(cust(many)))
    out["hostile_bezier_missing.xml"] = slide(sp(cust('<a:path w="10" h="10"><a:cubicBezTo><a:pt x="5" y="5"/>'
                                                      '</a:cubicBezTo><a:cubicBezTo/></a:path>'),
                                                 ln='<a:ln><a:tailEnd type="arrow"/></a:ln>'))
    guides = "".join('<a:gd name="adj%d" fmla="val %d"/>' % (i % 9, i) for i in range(1000))
    out["hostile_avlst_1000.xml"] = slide(sp(prst("roundRect", guides)))
    out["hostile_zero_arrow.xml"] = slide(cxn("line", frame=xfrm(914400, 914400, 0, 0)))
    out["hostile_srcrect_negative.xml"] = slide(pic(src_rect='<a:srcRect l="-50000" t="-20000" r="-1" b="0"/>'))
    out["hostile_srcrect_empty.xml"] = slide(pic(src_rect='<a:srcRect l="60000" r="40000"/>'))
    return out


def main():
    os.makedirs(os.path.join(HERE, "seeds"), exist_ok=True)
    for name, text in seeds().items():
        with open(os.path.join(HERE, "seeds", name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
