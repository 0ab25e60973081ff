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
# Rules from presentation text: vkdoc's page at 96 and 300 dpi against the
# writer's reference page of the same model, rule by rule (coverage IoU of
# at least 0.95, 0.9 for rules up to 3 pixels wide).
[ -f "$dir/text_rules.txt" ] || exit 0
for dpi in 96 300; do
  "$vkdoc" render "$dir/text_rules.afp" --page 1 --dpi $dpi -o "$dir/rules_$dpi.png" || exit 1
done
"$python" - "$dir" <<'PY' || exit 1
import sys
import numpy as np
from skimage import io
d = sys.argv[1]
for line in open(d + '/text_rules.txt'):
    dpi, x0, y0, x1, y1, width, ink = line.split()
    dpi, x0, y0, x1, y1, ink = map(int, (dpi, x0, y0, x1, y1, ink))
    page = io.imread('%s/rules_%d.png' % (d, dpi))[:, :, :3].astype(float)
    with open('%s/text_rules_%d.pgm' % (d, dpi), 'rb') as f:
        header = f.readline() + f.readline() + f.readline()
        w, h = map(int, header.split()[1:3])
        ref = np.frombuffer(f.read(), dtype=np.uint8).reshape(h, w)
    assert page.shape[:2] == ref.shape, (page.shape, ref.shape)
    m = 4
    ya, yb, xa, xb = max(y0 - m, 0), min(y1 + m, h), max(x0 - m, 0), min(x1 + m, w)
    got = np.clip((765 - page[ya:yb, xa:xb].sum(axis=2)) / (765 - ink), 0, 1)
    want = 1 - ref[ya:yb, xa:xb] / 255.0
    iou = np.minimum(got, want).sum() / max(np.maximum(got, want).sum(), 1e-9)
    goal = 0.9 if float(width) <= 3 else 0.95
    assert iou >= goal, (dpi, x0, y0, iou)
print('rules match the reference pages')
PY
