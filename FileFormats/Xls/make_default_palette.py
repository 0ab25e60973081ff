#!/usr/bin/python3
"""Writes the BIFF8 default palette (colour indexes 8-63) as a C++ table,
taken from the installed python3-xlrd's formatting module.

usage: make_default_palette.py OUTPUT.h
"""
import sys

from xlrd.formatting import excel_default_palette_b8

assert len(excel_default_palette_b8) == 56
rows = ",\n".join("    0xFF%02X%02X%02Xu" % (b, g, r) for r, g, b in excel_default_palette_b8)
with open(sys.argv[1], "w") as out:
    out.write("// Generated from python3-xlrd by make_default_palette.py; do not edit.\n"
              "#pragma once\n#include <cstdint>\n"
              "// Indexes 8-63, 0xAABBGGRR.\n"
              "constexpr uint32_t kXlsDefaultPalette[56] = {\n%s};\n" % rows)
