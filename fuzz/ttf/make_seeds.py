#!/usr/bin/python3
"""Makes the seed fonts of the font-parser fuzz target: small subsets of
installed fonts made with fontTools, one with a format 0 and a format 14
cmap subtable, and a two-face collection."""
import io
import os
import sys
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.ttCollection import TTCollection
from fontTools.ttLib.tables._c_m_a_p import cmap_format_0, CmapSubtable
from fontTools import subset

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, 'seeds')


def small(path, text):
    font = TTFont(path)
    options = subset.Options()
    options.layout_features = []
    options.name_IDs = [1, 2, 4, 6]
    options.notdef_outline = True
    options.drop_tables += ['GSUB', 'GPOS', 'GDEF', 'kern', 'MATH', 'FFTM', 'DSIG', 'gasp']
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    return font


def add_formats_0_and_14(font):
    best = font.getBestCmap()
    order = font.getGlyphOrder()
    sub0 = CmapSubtable.newSubtable(0)
    sub0.platformID, sub0.platEncID, sub0.language = 1, 0, 0
    sub0.cmap = {c: g for c, g in best.items() if c < 256 and order.index(g) < 256}
    sub14 = CmapSubtable.newSubtable(14)
    sub14.platformID, sub14.platEncID, sub14.language = 0, 5, 0
    chars = sorted(best)
    sub14.cmap = {}
    sub14.uvsDict = {0xFE00: [(chars[0], None), (chars[1], best[chars[2]])],
                     0xFE01: [(chars[3], best[chars[3]])]}
    font['cmap'].tables += [sub0, sub14]


def save(font, name):
    buffer = io.BytesIO()
    font.save(buffer)
    with open(os.path.join(OUT, name), 'wb') as f:
        f.write(buffer.getvalue())
    return buffer.getvalue()


def main():
    os.makedirs(OUT, exist_ok=True)
    dejavu = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'
    liberation = '/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf'
    a = small(dejavu, 'Ab\u00e9\u0416\u2122')
    save(a, 'dejavu_small.ttf')
    b = small(dejavu, 'xyz019')
    add_formats_0_and_14(b)
    save(b, 'dejavu_formats_0_14.ttf')
    c = small(liberation, 'Hello')
    save(c, 'liberation_small.ttf')
    collection = TTCollection()
    collection.fonts = [small(dejavu, 'AB'), small(liberation, 'CD')]
    collection.save(os.path.join(OUT, 'two_faces.ttc'))


if __name__ == '__main__':
    sys.exit(main())
