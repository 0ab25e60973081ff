#!/usr/bin/python3
"""Writes the BIFF8 and BIFF5 default palettes (colour indexes 8-63) as C++
tables, taken from the installed python3-xlrd's formatting module.

usage: make_default_palette.py OUTPUT.h
"""
import sys

from xlrd.formatting import excel_default_palette_b5, excel_default_palette_b8


def table(name, palette):
    assert len(palette) == 56
    rows = ",\n".join("    0xFF%02X%02X%02Xu" % (b, g, r) for r, g, b in palette)
    return "constexpr uint32_t %s[56] = {\n%s};\n" % (name, rows)


with open(sys.argv[1], "w") as out:
    out.write("// Generated from python3-xlrd by make_default_palette.py; do not edit.\n"
              "#pragma once\n#include <cstdint>\n"
              "// Indexes 8-63, 0xAABBGGRR.\n" + table("kXlsDefaultPalette", excel_default_palette_b8) +
              "// The BIFF5 default differs in one entry (index 47).\n" +
              table("kXlsDefaultPaletteBiff5", excel_default_palette_b5))
