#!/usr/bin/python3
"""Writes a small DejaVu Sans subset whose cmap also carries a format 0
(1, 0) and a format 14 (0, 5) subtable. Usage: make_cmap_fixture.py out.ttf"""
import sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
from fontTools import subset

font = TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')
options = subset.Options()
options.layout_features = []
options.drop_tables += ['GSUB', 'GPOS', 'GDEF', 'kern', 'MATH', 'FFTM']
subsetter = subset.Subsetter(options)
subsetter.populate(text='ABCxyz0123\u00e9\u0416\u2122')
subsetter.subset(font)
best = font.getBestCmap()
order = font.getGlyphOrder()
sub0 = CmapSubtable.newSubtable(0)
sub0.platformID, sub0.platEncID, sub0.language = 1, 0, 0
sub0.cmap = {c: g for c, g in best.items() if c < 256 and order.index(g) < 256}
sub14 = CmapSubtable.newSubtable(14)
sub14.platformID, sub14.platEncID, sub14.language = 0, 5, 0
sub14.cmap = {}
sub14.uvsDict = {0xFE00: [(ord('A'), None), (ord('B'), best[ord('x')]), (0x416, best[ord('y')])],
                 0xFE01: [(ord('C'), best[ord('z')])],
                 0xE0100: [(ord('0'), None), (ord('1'), None)]}
font['cmap'].tables += [sub0, sub14]
font.save(sys.argv[1])
