#!/usr/bin/python3
"""Checks a subset font with fontTools: checksums, and for every listed glyph
id the outline and advance equal the original's; listed characters map to the
same glyph ids. Usage: check_subset.py original subset face gids chars"""
import sys
from fontTools.ttLib import TTFont

original_path, subset_path, face, gids, chars = sys.argv[1:6]
face = int(face)
original = TTFont(original_path, fontNumber=face) if original_path.endswith('.ttc') else TTFont(original_path)
subset = TTFont(subset_path, checkChecksums=2)
problems = []
names = original.getGlyphOrder()
sub_names = subset.getGlyphOrder()
og, sg = original['glyf'], subset['glyf']
for gid in (int(g) for g in gids.split(',') if g):
    a = og[names[gid]]
    b = sg[sub_names[gid]]
    ca = a.getCoordinates(og) if a.numberOfContours else None
    cb = b.getCoordinates(sg) if b.numberOfContours else None
    if (ca is None) != (cb is None):
        problems.append('glyph %d: empty on one side' % gid)
    elif ca is not None:
        if list(ca[0]) != list(cb[0]) or list(ca[1]) != list(cb[1]) or list(ca[2]) != list(cb[2]):
            problems.append('glyph %d: outline differs' % gid)
    if original['hmtx'][names[gid]][0] != subset['hmtx'][sub_names[gid]][0]:
        problems.append('glyph %d: advance differs' % gid)
best = subset.getBestCmap() or {}
obest = original.getBestCmap() or {}
for ch in chars:
    if sub_names.index(best.get(ord(ch), '.notdef')) != names.index(obest.get(ord(ch), '.notdef')):
        problems.append('char %r maps elsewhere' % ch)
if subset['maxp'].numGlyphs > original['maxp'].numGlyphs:
    problems.append('glyph count grew')
print('\n'.join(problems) if problems else 'ok')
sys.exit(1 if problems else 0)
