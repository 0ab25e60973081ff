#!/usr/bin/python3
"""Prints name ids 1, 4 and 6 of the Windows English records, escaped."""
import sys
from fontTools.ttLib import TTFont

names = TTFont(sys.argv[1], checkChecksums=2)['name']
for name_id in (1, 4, 6):
    text = names.getName(name_id, 3, 1, 0x409).toUnicode().rstrip('\0')
    print(name_id, text.encode('unicode_escape').decode())
