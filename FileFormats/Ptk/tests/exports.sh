#!/bin/sh
# The library's dynamic symbols are exactly fltInfo, fltLoad and VORK_Load:
# no fltFreeData and no RegisterCleanupFunction.
exports=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
[ "$exports" = "VORK_Load fltInfo fltLoad " ] || { echo "exports: $exports"; exit 1; }
