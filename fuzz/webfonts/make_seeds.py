#!/usr/bin/python3
# Writes the seed fonts of fuzz_webfonts with fontTools: a simple glyph, a
# glyph of two contours and a composite, in long and short loca forms.
import os
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._g_l_y_f import GlyphComponent

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'seeds')

def square(size):
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0)); pen.lineTo((0, size)); pen.lineTo((size, size)); pen.lineTo((size, 0)); pen.closePath()
    return pen.glyph()

def ring():
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0)); pen.lineTo((0, 600)); pen.qCurveTo((300, 900), (600, 600)); pen.lineTo((600, 0)); pen.closePath()
    pen.moveTo((100, 100)); pen.lineTo((500, 100)); pen.lineTo((300, 400)); pen.closePath()
    return pen.glyph()

for long_loca in (0, 1):
    fb = FontBuilder(1000, isTTF=True)
    order = ['.notdef', 'A', 'B', 'C']
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x41: 'A', 0x42: 'B', 0x43: 'C'})
    glyphs = {'.notdef': square(500), 'A': square(700), 'B': ring(), 'C': square(1)}
    fb.setupGlyf(glyphs)
    c = GlyphComponent(); c.glyphName = 'A'; c.x = 40; c.y = -20; c.flags = 0x4
    fb.font['glyf']['C'].components = [c]; fb.font['glyf']['C'].numberOfContours = -1
    fb.setupHorizontalMetrics({g: (800, 0) for g in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({'familyName': 'Seed', 'styleName': 'Regular'})
    fb.setupOS2()
    fb.setupPost()
    fb.font['head'].indexToLocFormat = long_loca
    fb.save(os.path.join(here, 'seed_loca%d.ttf' % long_loca))
