#!/usr/bin/python3
"""Writes the seeds: eight bytes of a double, then a format code."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
seeds = [
    (1234.5, "#,##0.00"), (-5, "0;(0)"), (2.675, "0.00"), (0, '0;-0;"-"'), (0, "[>0]0;0"),
    (12345, "\\$#,##0"), (50, "0%"), (5, "?.??"), (0.4, "#"), (1234567, "#,##0,"),
    (12.5, "0.0_);(0.0)"), (3, "**0"), (-42, "[Red]0;[Blue]-0"), (0, '_-* #,##0.00_-;-* #,##0.00_-;_-* "-"??_-;_-@_-'),
    (45000.5, "yyyy-mm-dd"), (45000.5, "d-mmm-yy"), (45000.5, "mmmm yyyy"), (45000.5, "mm/dd/yyyy"),
    (0.75, "h:mm AM/PM"), (45000.5, "hh:mm:ss"), (45000.000143, "ss.0"), (45000, "dddd"),
    (45000, "dddd, mmmm dd, yyyy"), (1.25, "[h]:mm"), (12345, "0.00E+00"), (2.5, "# ?/?"),
    (float("nan"), "0.00"), (float("inf"), "yyyy"), (-1e300, "#,##0"), (1e12, "yyyy-mm-dd"),
    (-0.0, "General"), (7, '"unclosed'), (7, "[Red"), (7, "0*"), (7, "0_"), (7, "0\\"),
    # Every section kind of the full rules: fractions, hidden sections,
    # scaling commas, elapsed time, exponents, colours, conditions, currency.
    (1234567.891, "# ?/?"), (-9876.5, "# ??/??"), (2.375, "?/?"), (2.375, "# ?/8"), (0.42, "# ?/100"),
    (1234.5, ";;;"), (-5, "0;;0"), (1234567.891, '0.0,," M"'), (1234567.891, "#,##0,"),
    (1.0959722222, "[h]:mm:ss"), (1.5, "[mm]:ss.00"), (0.01, "[ss]"), (1234567.891, "0.000E+00"),
    (0.000123, "##0.0E+0"), (1234567.891, "0.00E-00"), (7, "[Color10]0"), (-3, "[Green]0;[Magenta](0);[Cyan]\"zero\""),
    (-20, "[>=100][Blue]0;[<0][Red]0;0.0"), (1234.567, "#,##0.00 [$\u20ac-407]"), (1234.567, "[$$-409]#,##0.00"),
    (45000, "[$-F800]dddd, mmmm dd, yyyy"), (5, "0;-0;;@"), (3, "# ?/99999999999"), (1e300, "0.0" + "," * 300),
    (1e300, "?/" + "?" * 40), (1e-300, "0." + "0" * 300 + "E+" + "0" * 300), (1e15, "[h]:mm:ss.000"),
    # A whole part of 309 digits once ran past its digit buffer.
    (1e308, "# ?/?"), (-1e308, "#" * 40 + "0.0E+0"),
]
for i, (value, code) in enumerate(seeds):
    with open(os.path.join(here, "seeds", "code%02d.bin" % i), "wb") as f:
        f.write(struct.pack("<d", value) + code.encode("utf-8"))
with open(os.path.join(here, "seeds", "long.bin"), "wb") as f:
    f.write(struct.pack("<d", 1.5) + b'0.0"' * 2500)
