#!/usr/bin/python3
"""A one-chart DOCX whose bar series are filled with the DrawingML colour
choices listed in OUT/colours.tsv (one line per series, left to right):
index TAB the fill's XML. The document theme holds the usual Office scheme.

usage: make_colour_docx.py OUT"""
import os
import sys
import zipfile

FILLS = [
    '<a:srgbClr val="C0504D"/>',
    '<a:schemeClr val="accent1"/>',
    '<a:schemeClr val="accent1"><a:lumMod val="75000"/></a:schemeClr>',
    '<a:schemeClr val="accent1"><a:lumMod val="60000"/><a:lumOff val="40000"/></a:schemeClr>',
    '<a:schemeClr val="accent2"><a:lumMod val="50000"/></a:schemeClr>',
    '<a:schemeClr val="accent6"><a:shade val="50000"/></a:schemeClr>',
    '<a:schemeClr val="accent3"><a:shade val="76000"/></a:schemeClr>',
    '<a:schemeClr val="accent1"><a:alpha val="50000"/></a:schemeClr>',
    '<a:srgbClr val="9BBB59"><a:alpha val="60000"/></a:srgbClr>',
    '<a:sysClr val="windowText" lastClr="000000"/>',  # LibreOffice paints other names in its own colours
    '<a:scrgbClr r="100000" g="0" b="0"/>',
    '<a:scrgbClr r="0" g="0" b="100000"/>',
    '<a:hslClr hue="14400000" sat="100000" lum="50000"/>',
    '<a:hslClr hue="3600000" sat="50000" lum="40000"/>',
    '<a:schemeClr val="tx2"/>',
]

SCHEME = ('<a:clrScheme name="Office"><a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1>'
          '<a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1><a:dk2><a:srgbClr val="1F497D"/></a:dk2>'
          '<a:lt2><a:srgbClr val="EEECE1"/></a:lt2><a:accent1><a:srgbClr val="4F81BD"/></a:accent1>'
          '<a:accent2><a:srgbClr val="C0504D"/></a:accent2><a:accent3><a:srgbClr val="9BBB59"/></a:accent3>'
          '<a:accent4><a:srgbClr val="8064A2"/></a:accent4><a:accent5><a:srgbClr val="4BACC6"/></a:accent5>'
          '<a:accent6><a:srgbClr val="F79646"/></a:accent6><a:hlink><a:srgbClr val="0000FF"/></a:hlink>'
          '<a:folHlink><a:srgbClr val="800080"/></a:folHlink></a:clrScheme>')

A = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"'
C = 'xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart"'
R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
NO_LINE = '<a:ln><a:noFill/></a:ln>'


def theme():
    fill = '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
    line = '<a:ln w="9525"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>'
    effect = '<a:effectStyle><a:effectLst/></a:effectStyle>'
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><a:theme %s name="Office Theme"><a:themeElements>'
            '%s<a:fontScheme name="Office"><a:majorFont><a:latin typeface="Cambria"/><a:ea typeface=""/><a:cs typeface=""/>'
            '</a:majorFont><a:minorFont><a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont>'
            '</a:fontScheme><a:fmtScheme name="Office"><a:fillStyleLst>%s%s%s</a:fillStyleLst><a:lnStyleLst>%s%s%s'
            '</a:lnStyleLst><a:effectStyleLst>%s%s%s</a:effectStyleLst><a:bgFillStyleLst>%s%s%s</a:bgFillStyleLst>'
            '</a:fmtScheme></a:themeElements></a:theme>' % (A, SCHEME, fill, fill, fill, line, line, line, effect, effect,
                                                           effect, fill, fill, fill))


def chart():
    series = ''
    for i, fill in enumerate(FILLS):
        series += ('<c:ser><c:idx val="%d"/><c:order val="%d"/><c:tx><c:v>S%d</c:v></c:tx><c:spPr><a:solidFill>%s'
                   '</a:solidFill>%s</c:spPr><c:invertIfNegative val="0"/><c:cat><c:strLit><c:ptCount val="1"/>'
                   '<c:pt idx="0"><c:v>A</c:v></c:pt></c:strLit></c:cat><c:val><c:numLit><c:ptCount val="1"/>'
                   '<c:pt idx="0"><c:v>10</c:v></c:pt></c:numLit></c:val></c:ser>' % (i, i, i, fill, NO_LINE))
    axis = ('<c:scaling><c:orientation val="minMax"/>%s</c:scaling><c:delete val="1"/><c:axPos val="%s"/>'
            '<c:majorTickMark val="none"/><c:minorTickMark val="none"/><c:tickLblPos val="none"/>'
            '<c:spPr>%s</c:spPr><c:crossAx val="%d"/>')
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><c:chartSpace %s %s %s><c:chart>'
            '<c:autoTitleDeleted val="1"/><c:plotArea><c:layout/><c:barChart><c:barDir val="col"/>'
            '<c:grouping val="clustered"/><c:varyColors val="0"/>%s<c:gapWidth val="10"/><c:overlap val="-60"/>'
            '<c:axId val="1"/><c:axId val="2"/></c:barChart><c:catAx><c:axId val="1"/>%s</c:catAx>'
            '<c:valAx><c:axId val="2"/>%s<c:crossBetween val="between"/></c:valAx><c:spPr><a:noFill/>%s</c:spPr>'
            '</c:plotArea><c:plotVisOnly val="1"/></c:chart><c:spPr><a:noFill/>%s</c:spPr></c:chartSpace>'
            % (C, A, R, series, axis % ("", "b", NO_LINE, 2), axis % ('<c:max val="10"/><c:min val="0"/>', "l", NO_LINE, 1),
               NO_LINE, NO_LINE))


def document():
    cx, cy = 6 * 914400, 3 * 914400
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document '
            'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
            'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" %s %s %s><w:body><w:p>'
            '<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="%d" cy="%d"/>'
            '<wp:docPr id="1" name="Chart 1"/><a:graphic><a:graphicData '
            'uri="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart r:id="rId1"/></a:graphicData>'
            '</a:graphic></wp:inline></w:drawing></w:r></w:p><w:sectPr><w:pgSz w:w="12240" w:h="15840"/>'
            '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>'
            '</w:sectPr></w:body></w:document>' % (A, C, R, cx, cy))


def main():
    out = sys.argv[1]
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    with zipfile.ZipFile(os.path.join(out, "colours.docx"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                   'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
                   'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName='
                   '"/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.'
                   'document.main+xml"/><Override PartName="/word/charts/chart1.xml" ContentType="application/vnd.'
                   'openxmlformats-officedocument.drawingml.chart+xml"/><Override PartName="/word/theme/theme1.xml" '
                   'ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/></Types>')
        z.writestr("_rels/.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.'
                   'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/officeDocument" '
                   'Target="word/document.xml"/></Relationships>' % rel)
        z.writestr("word/_rels/document.xml.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://'
                   'schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/chart" '
                   'Target="charts/chart1.xml"/><Relationship Id="rId2" Type="%s/theme" Target="theme/theme1.xml"/>'
                   '</Relationships>' % (rel, rel))
        z.writestr("word/document.xml", document())
        z.writestr("word/charts/chart1.xml", chart())
        z.writestr("word/theme/theme1.xml", theme())
    with open(os.path.join(out, "colours.tsv"), "w") as f:
        for i, fill in enumerate(FILLS):
            f.write("%d\t%s\n" % (i, fill))
    with open(os.path.join(out, "scheme.xml"), "w") as f:
        f.write(SCHEME.replace("<a:clrScheme ", "<a:clrScheme %s " % A, 1))


main()
