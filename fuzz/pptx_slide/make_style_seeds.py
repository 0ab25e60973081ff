#!/usr/bin/env python3
"""Master seeds of fuzz_pptx_slide: input starting with 'M' is the master
part under a slide of placeholders (levels -1 to 10) that inherit from it.
Masters with text styles on every level, with hostile ones (levels beyond
9, buSzPct 0 and 10^6, a buChar of invalid UTF-8, huge sizes and spacing,
boolean flags in every spelling, placeholders sharing one idx) and with
none at all.

usage: make_style_seeds.py (from any folder)
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
NS = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"')
HEAD = '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>'
CLRMAP = '<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1"/>'


def placeholder(ph, level):
    return ('<p:sp><p:nvSpPr><p:cNvPr id="2" name="p"/><p:cNvSpPr/><p:nvPr>%s</p:nvPr></p:nvSpPr><p:spPr>'
            '<a:xfrm><a:off x="457200" y="457200"/><a:ext cx="8229600" cy="4572000"/></a:xfrm></p:spPr><p:txBody>'
            '<a:bodyPr/><a:lstStyle><a:lvl1pPr>%s</a:lvl1pPr></a:lstStyle><a:p/></p:txBody></p:sp>' % (ph, level))


def master(shapes, styles):
    return b'M' + ('<p:sldMaster %s><p:cSld><p:spTree>%s%s</p:spTree></p:cSld>%s%s</p:sldMaster>'
                   % (NS, HEAD, shapes, CLRMAP, styles)).encode("utf-8")


def levels(template, count=9, first=1):
    return "".join("<a:lvl{0}pPr {1}</a:lvl{0}pPr>".format(n, template.format(n=n)) for n in range(first, first + count))


def main():
    seeds = {}
    every = levels('marL="{n}00000" indent="-342900"><a:buAutoNum type="romanLcParenBoth"/><a:defRPr sz="2{n}00" '
                   'b="{n}" i="true" u="sng" strike="sngStrike" cap="all"/>')
    seeds["style_master_levels.xml"] = master(
        placeholder('<p:ph type="body" idx="1"/>', '<a:buNone/><a:defRPr b="0" i="false" u="none" strike="noStrike" '
                    'cap="none"/>') + placeholder('<p:ph type="title"/>', '<a:defRPr sz="4400"/>'),
        "<p:txStyles><p:titleStyle>%s</p:titleStyle><p:bodyStyle>%s</p:bodyStyle><p:otherStyle>%s</p:otherStyle>"
        "</p:txStyles>" % (levels('algn="ctr"><a:defRPr sz="4000"/>', 1), every, every))
    hostile = ('<a:lvl100pPr><a:buChar char="x"/></a:lvl100pPr><a:lvl0pPr><a:buChar char="y"/></a:lvl0pPr>' +
               levels('marL="-99999999999" indent="99999999999999"><a:buSzPct val="{n}000000"/>'
                      '<a:buChar char="@BAD@"/><a:defRPr sz="99999999" spc="-9999999999" b="TRUE" i="yes"/>'))
    seeds["style_master_hostile.xml"] = master(
        placeholder('<p:ph idx="1"/>', '<a:buSzPct val="0"/><a:buAutoNum type="bogus"/>') +
        placeholder('<p:ph idx="1"/>', '<a:buSzPts val="-5"/><a:buBlip><a:blip/></a:buBlip>') +
        placeholder('<p:ph type="sldNum" sz="quarter" idx="4"/>', '<a:defRPr b="1"/>'),
        "<p:txStyles><p:bodyStyle>%s</p:bodyStyle></p:txStyles>" % hostile)
    seeds["style_master_none.xml"] = master("", "")
    for name, data in seeds.items():
        # A buChar of invalid UTF-8: a lone continuation byte and a byte no UTF-8 has.
        with open(os.path.join(HERE, "seeds", name), "wb") as f:
            f.write(data.replace(b"@BAD@", b"\x80\xfe"))


if __name__ == "__main__":
    main()
