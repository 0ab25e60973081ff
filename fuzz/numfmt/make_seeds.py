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
]
for i, (value, code) in enumerate(seeds):
    with open(os.path.join(here, "seeds", "code%02d.bin" % i), "wb") as f:
        f.write(struct.pack("<d", value) + code.encode())
with open(os.path.join(here, "seeds", "long.bin"), "wb") as f:
    f.write(struct.pack("<d", 1.5) + b'0.0"' * 2500)
