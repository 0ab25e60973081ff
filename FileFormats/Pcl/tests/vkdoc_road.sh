#!/bin/sh
# The road through the file host: vkdoc info reports PCL, the page count and
# the first page's size; vkdoc render draws page 2 of a 50-page job at
# 150 dpi with its ink only inside its two text objects' parallelograms,
# scaled to 150 dpi, and some in each; a plot file is reported as HP-GL/2
# (137) and renders with ink; page 2 of Ghostscript's ljet4 job renders
# with ink; a job whose page 1 is landscape and page 2 portrait renders each
# page at its own orientation. Skips (77) when vkdoc was not built here.
vkdoc="$1"
python="$2"
scripts="$3"
[ -x "$vkdoc" ] || exit 77
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
"$python" "$scripts/make_pcl_fixtures.py" "$dir" || exit 1
out=$("$vkdoc" info "$dir/pages50.pcl") || { echo "$out"; exit 1; }
echo "$out"
echo "$out" | grep -q 'PCL (251)' || exit 1
echo "$out" | grep -Eq 'pages: +50' || exit 1
echo "$out" | grep -Eq 'page size: +1275 x 1650 pixels' || exit 1
if [ -f "$dir/gs_ljet4.pcl" ]; then
  out=$("$vkdoc" info "$dir/gs_ljet4.pcl") || { echo "$out"; exit 1; }
  echo "$out"
  echo "$out" | grep -Eq 'pages: +12' || exit 1
  # 3507 job dots (A4 at 300 dpi) are 1753.5 pixels at 150 dpi: info and render both round it up.
  echo "$out" | grep -Eq 'page size: +1240 x 1754 pixels' || exit 1
fi
"$python" "$scripts/make_hpgl_plots.py" "$dir/plots" || exit 1
out=$("$vkdoc" info "$dir/plots/shapes.plt") || { echo "$out"; exit 1; }
echo "$out"
echo "$out" | grep -q '(137)' || exit 1
"$vkdoc" render "$dir/plots/shapes.plt" --dpi 100 -o "$dir/plot.png" || exit 1
if [ -f "$dir/gs_ljet4.pcl" ]; then
  "$vkdoc" render "$dir/gs_ljet4.pcl" --page 2 --dpi 150 -o "$dir/lj2.png" || exit 1
fi
"$python" - "$dir/plot.png" "$dir/lj2.png" <<'PY' || exit 1
import os
import sys
import numpy as np
from skimage import io
for path in sys.argv[1:]:
    if not os.path.exists(path):
        continue
    a = io.imread(path)
    if a.ndim == 3:
        a = a[..., :3].max(axis=2)
    ink = int((a < 128).sum())
    print(path, a.shape, "ink", ink)
    assert ink > 500, (path, ink)
PY
"$vkdoc" render "$dir/pages50.pcl" --page 2 --dpi 150 -o "$dir/p2.png" || exit 1
"$python" - "$dir/p2.png" <<'PY' || exit 1
import sys
import numpy as np
from skimage import io
a = io.imread(sys.argv[1])
if a.ndim == 3:
    a = a[..., :3].max(axis=2)
assert a.shape == (1650, 1275), a.shape
ys, xs = np.nonzero(a < 128)
# The text objects' parallelograms of page 2 at 150 dpi: "Page 2 of fifty"
# (75..405, 112.5..187.5 dots) and "in Univers" a line below (159.5..237.5).
assert len(ys) > 200, len(ys)
assert xs.min() >= 35 and xs.max() <= 205, (xs.min(), xs.max())
assert ys.min() >= 54 and ys.max() <= 121, (ys.min(), ys.max())
# Each line stands on its object's lower edge, the PCL cursor's baseline
# (187.5 and 237.5 dots: rows 93 and 118): the last row of the line's body,
# below which only descenders reach.
rows = (a < 128).sum(axis=1)
def baseline(lo, hi):
    body = [y for y in range(lo, hi) if rows[y] >= 20]
    return body[-1] if body else -1
first, second = baseline(56, 100), baseline(100, 125)
assert abs(first - 93) <= 1 and abs(second - 118) <= 1, (first, second)
print("ink", len(ys), "in", xs.min(), xs.max(), ys.min(), ys.max())
PY
# A job of a landscape page then a portrait page (PCL XL at 600 dpi, PCL 5
# at 300): each page is rendered at its own orientation.
"$python" "$scripts/make_pclxl_fixtures.py" "$dir/xl" || exit 1
if [ -f "$dir/xl/mixed_pxlmono_600.prn" ]; then
  for job in mixed_pxlmono_600 mixed_ljet4_300; do
    for page in 1 2; do
      "$vkdoc" render "$dir/xl/$job.prn" --page $page --dpi 100 -o "$dir/$job-$page.png" || exit 1
    done
  done
  "$python" - "$dir" <<'PY' || exit 1
import sys
from skimage import io
for job in ("mixed_pxlmono_600", "mixed_ljet4_300"):
    for page, shape in ((1, (850, 1100)), (2, (1100, 850))):
        a = io.imread("%s/%s-%d.png" % (sys.argv[1], job, page))
        print(job, page, a.shape[:2])
        assert a.shape[:2] == shape, (job, page, a.shape)
PY
fi
