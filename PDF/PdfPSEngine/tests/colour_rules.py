#!/usr/bin/env python3
"""Reference of the fast device colour rules: reads 'kind' then samples
(one pixel per line) from the input file and prints the expected bytes."""
import sys


def mul(a, b):
    t = a * b + 128
    return (t + (t >> 8)) >> 8


RULES = {
    "gray-rgb": lambda g: (g, g, g),
    "gray-cmyk": lambda g: (0, 0, 0, 255 - g),
    "rgb-gray": lambda r, g, b: ((77 * r + 150 * g + 28 * b + 255) >> 8,),
    "rgb-cmyk": lambda r, g, b: (lambda c, m, y: (lambda k: (c - k, m - k, y - k, k))(min(c, m, y)))(
        255 - r, 255 - g, 255 - b),
    "cmyk-gray-weighted": lambda c, m, y, k: (255 - min(255, mul(c, 77) + mul(m, 150) + mul(y, 28) + k),),
    # The library in use sums the inks unweighted (an accepted difference).
    "cmyk-gray": lambda c, m, y, k: (255 - min(255, c + m + y + k),),
    # Likewise CMYK to RGB: each ink plus black taken from white, no corner
    # interpolation; no ink stays white and full black stays black.
    "cmyk-rgb": lambda c, m, y, k: (255 - min(255, c + k), 255 - min(255, m + k), 255 - min(255, y + k)),
    "cmyk-bgr": lambda c, m, y, k: (255 - min(255, y + k), 255 - min(255, m + k), 255 - min(255, c + k)),
    "rgb-bgr": lambda r, g, b: (b, g, r),
    "bgr-rgb": lambda b, g, r: (r, g, b),
    "bgr-gray": lambda b, g, r: ((28 * b + 150 * g + 77 * r + 255) >> 8,),
    "bgr-cmyk": lambda b, g, r: RULES["rgb-cmyk"](r, g, b),
    "gray-bgr": lambda g: (g, g, g),
}

lines = open(sys.argv[1]).read().split("\n")
rule = RULES[lines[0].strip()]
out = []
for line in lines[1:]:
    if line.strip():
        out.extend(rule(*map(int, line.split())))
print(" ".join(map(str, out)))
