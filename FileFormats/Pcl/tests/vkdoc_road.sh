#!/bin/sh
# The road through the file host: vkdoc info reports PCL, the page count and
# the first page's size; vkdoc render draws page 2 of a 50-page job at
# 150 dpi with its ink only inside its two text objects' parallelograms,
# scaled to 150 dpi, and some in each; a plot file is reported as HP-GL/2
# (137) and renders with ink; page 2 of Ghostscript's ljet4 job renders
# with ink. Skips (77) when vkdoc was not built here.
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
# Plots are recognised under every usual name and by their content alone,
# also when they do not begin with IN; text and other bytes are not plots.
mkdir "$dir/named" || exit 1
for name in a.hp a.hpg a.hgl a.hp2 a.HPGL noname a.dat; do cp "$dir/plots/shapes.plt" "$dir/named/$name"; done
printf 'PU;SP1;PA1000,1000;PD2000,2000,3000,1000;PU;PA4000,4000;CI500;SP2;PA5000,5000;EA6000,6000;PU;' > "$dir/named/noin"
for name in a.hp a.hpg a.hgl a.hp2 a.HPGL noname a.dat noin; do
  out=$("$vkdoc" info "$dir/named/$name") || { echo "$name: $out"; exit 1; }
  echo "$out" | grep -q '(137)' || { echo "$name: $out"; exit 1; }
done
"$vkdoc" render "$dir/named/noin" --dpi 50 -o "$dir/noin.png" || exit 1
printf 'INSPECTION SCHEDULE FOR SPRING; SEE PAGE 2.\nSPARE PARTS ARE IN STOCK.\n' > "$dir/named/upper"
printf 'IN SC PA PD are plotter words; this is prose about them.\n' > "$dir/named/prose"
printf 'PA,PD,PU\n1,2,3\n4,5,6\n' > "$dir/named/table"
printf 'int main() { return 0; }\n' > "$dir/named/code"
printf 'IN;\n' > "$dir/named/short"
head -c 600 /dev/urandom > "$dir/named/noise"
for name in upper prose table code short noise; do
  if out=$("$vkdoc" info "$dir/named/$name" 2>&1); then echo "$name taken as $out"; exit 1; fi
  echo "$out" | grep -q 'unknown file format' || { echo "$name: $out"; exit 1; }
done
if [ -f "$dir/gs_ljet4.pcl" ]; then
  "$vkdoc" render "$dir/gs_ljet4.pcl" --page 2 --dpi 150 -o "$dir/lj2.png" || exit 1
fi
"$python" - "$dir/plot.png" "$dir/lj2.png" "$dir/noin.png" <<'PY' || exit 1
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
    assert ink > (100 if "noin" in path else 500), (path, ink)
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
