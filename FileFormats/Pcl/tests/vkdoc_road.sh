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
# Plots are recognised under every usual name and by their content alone,
# also when they do not begin with IN; text and other bytes are not plots.
mkdir "$dir/named" || exit 1
for name in a.hp a.hpg a.hgl a.hp2 a.HPGL noname a.dat; do cp "$dir/plots/shapes.plt" "$dir/named/$name"; done
printf 'PU;SP1;PA1000,1000;PD2000,2000,3000,1000;PU;PA4000,4000;CI500;SP2;PA5000,5000;EA6000,6000;PU;' > "$dir/named/noin"
# Too short to score: taken by its grammar.
printf 'SP1;PA100,100;PD2000,2000;PU;' > "$dir/named/tiny"
for name in a.hp a.hpg a.hgl a.hp2 a.HPGL noname a.dat noin tiny; do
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
# Print pages to drawings: a raster page (ljet4) and a PCL XL page of text
# become plots that draw them (ink boxes aligned, blurred SSIM >= 0.9, never
# an empty plot); a Letter page with one wide line stays a portrait page in
# PCL; a DXF's open curves are strokes in PCL, not filled shapes.
if command -v gs >/dev/null 2>&1; then
  "$python" - "$dir/conv.pdf" <<'PY' || exit 1
import sys
from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=letter)
c.setFont("Helvetica", 22)
c.drawString(72, 700, "Plotted words across a printed page")
c.setFont("Helvetica", 14)
c.drawString(72, 660, "A second line of smaller text, also kept")
c.rect(72, 480, 220, 120)
c.showPage()
c.save()
PY
  gs -q -dBATCH -dNOPAUSE -sDEVICE=pxlmono -r300 -sOutputFile="$dir/conv.pxl" "$dir/conv.pdf" || exit 1
  gs -q -dBATCH -dNOPAUSE -sDEVICE=ljet4 -r300 -sOutputFile="$dir/conv.pcl" "$dir/conv.pdf" || exit 1
  for job in conv.pxl conv.pcl; do
    "$vkdoc" convert "$dir/$job" -o "$dir/$job.plt" || exit 1
    [ "$(wc -c < "$dir/$job-1.plt")" -gt 1000 ] || { echo "$job: empty plot"; exit 1; }
    "$vkdoc" render "$dir/$job-1.plt" --dpi 100 -o "$dir/$job.plot.png" || exit 1
    "$vkdoc" render "$dir/$job" --dpi 100 -o "$dir/$job.src.png" || exit 1
  done
  "$vkdoc" convert "$dir/conv.pxl" -o "$dir/back.pcl" || exit 1
  out=$("$vkdoc" info "$dir/back-1.pcl") || exit 1
  echo "$out" | grep -Eq 'page inches: +8.27 x 11.69' || { echo "$out"; exit 1; }
  "$python" - "$dir" <<'PY' || exit 1
import sys
import numpy as np
from skimage import io
from skimage.filters import gaussian
from skimage.metrics import structural_similarity
from skimage.transform import resize
def cropped(path):
    a = io.imread(path)
    if a.ndim == 3:
        a = a[..., :3].max(axis=2)
    ys, xs = np.nonzero(a < 128)
    return a[ys.min():ys.max() + 1, xs.min():xs.max() + 1] / 255.0
d = sys.argv[1]
for job in ("conv.pxl", "conv.pcl"):
    a, b = cropped(d + "/" + job + ".plot.png"), cropped(d + "/" + job + ".src.png")
    a = resize(a, b.shape, anti_aliasing=True)
    s = structural_similarity(gaussian(a, sigma=2), gaussian(b, sigma=2), data_range=1.0)
    print(job, "as a plot: aligned blurred SSIM %.4f" % s)
    assert s >= 0.9, (job, s)
PY
fi
if "$python" -c 'import ezdxf' 2>/dev/null; then
  "$python" - "$dir/curves.dxf" <<'PY' || exit 1
import sys
import ezdxf
doc = ezdxf.new("R2010")
m = doc.modelspace()
m.add_spline([(0, 0), (10, 20), (20, -10), (30, 15), (40, 0)])
m.add_ellipse((60, 0), major_axis=(15, 0), ratio=0.5, start_param=0, end_param=3.5)
m.add_ellipse((60, 30), major_axis=(15, 0), ratio=0.5)
doc.saveas(sys.argv[1])
PY
  "$vkdoc" convert "$dir/curves.dxf" -o "$dir/curves.pcl" || exit 1
  "$vkdoc" render "$dir/curves-1.pcl" --dpi 50 -o "$dir/curves.png" || exit 1
  "$python" - "$dir/curves.png" <<'PY' || exit 1
import sys
import numpy as np
from skimage import io
a = io.imread(sys.argv[1])
if a.ndim == 3:
    a = a[..., :3].max(axis=2)
ink = a < 128
ys, xs = np.nonzero(ink)
fraction = ink[ys.min():ys.max() + 1, xs.min():xs.max() + 1].mean()
print("DXF curves in PCL: ink fraction of their box %.3f" % fraction)
assert 0 < fraction < 0.06, fraction
PY
fi
