#!/bin/sh
# The library's dynamic symbols are exactly the plug-in's five exports, and
# vkdoc reads AFP streams through it: info (252 with the stream's pages, 340
# for a stream of page segments), render of a late page at 300 dpi and
# convert of every page at 96 dpi, all white 24-bit pages of the page size.
# Skips (77) when vkdoc was not built in this tree.
lib="$1"; vkdoc="$2"; python="$3"; scripts="$4"
exports=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort | tr '\n' ' ')
[ "$exports" = "VORK_Load fltFreeData fltInfo fltLoad fltSave " ] || { echo "exports: $exports"; exit 1; }
[ -x "$vkdoc" ] || exit 77
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
"$python" "$scripts/make_afp_fixtures.py" "$dir" || exit 1
out=$("$vkdoc" info "$dir/twelve_pages.afp") || { echo "$out"; exit 1; }
echo "$out"
echo "$out" | grep -q '(252)' || exit 1
echo "$out" | grep -Eq 'pages: +12$' || exit 1
echo "$out" | grep -Eq 'page inches: 8.50 x 11.00' || exit 1
out=$("$vkdoc" info "$dir/page_segments.afp") || { echo "$out"; exit 1; }
echo "$out" | grep -q '(340)' || exit 1
"$vkdoc" render "$dir/twelve_pages.afp" --page 11 --dpi 300 -o "$dir/p11.png" || exit 1
"$vkdoc" convert "$dir/three_rows.afp" --dpi 96 -o "$dir/c.png" || exit 1
"$python" - "$dir" <<'PY' || exit 1
import sys
from skimage import io
d = sys.argv[1]
for name, shape in (('p11.png', (3300, 2550, 3)), ('c-1.png', (3, 10, 3))):
    a = io.imread(d + '/' + name)
    assert a.shape == shape, (name, a.shape)
    assert a.min() == 255, (name, a.min())
PY
