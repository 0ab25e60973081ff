#!/bin/sh
# Pages Apache FOP writes as AFP (text in Helvetica, Times and 11 pt Courier;
# SVG figures as GOCA graphics) render at 150 and 300 dpi like FOP's PDF of
# the same document drawn by pdftoppm (blurred SSIM), and the Courier lines
# end where the PDF's do (a monospaced face at the font's increment).
# Skips (77) when vkdoc was not built here or FOP is missing.
vkdoc="$1"; python="$2"; scripts="$3"
[ -x "$vkdoc" ] || exit 77
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
"$python" "$scripts/make_afp_fop_fixtures.py" "$dir" || exit 1
[ -f "$dir/fop.afp" ] || exit 77
for dpi in 150 300; do
  pdftoppm -r $dpi -gray "$dir/fop.pdf" "$dir/ref$dpi" || exit 1
  for page in 1 2; do
    "$vkdoc" render "$dir/fop.afp" --page $page --dpi $dpi -o "$dir/got${dpi}_$page.png" || exit 1
  done
done
"$python" - "$dir" <<'PY' || exit 1
import glob, sys
import numpy as np
from skimage.io import imread
from skimage.filters import gaussian
from skimage.metrics import structural_similarity
d = sys.argv[1]
def grey(path):
    a = imread(path).astype(float)
    return (a[..., :3].mean(axis=2) if a.ndim == 3 else a) / 255
def bands(ink):
    rows = ink.sum(axis=1) > 0
    out, start = [], None
    for y, on in enumerate(rows):
        if on and start is None: start = y
        if not on and start is not None: out.append((start, y)); start = None
    return out
for dpi in (150, 300):
    for page in (1, 2):
        got = grey('%s/got%d_%d.png' % (d, dpi, page))
        ref = grey(sorted(glob.glob('%s/ref%d-*%d.pgm' % (d, dpi, page)))[0])
        assert got.shape == ref.shape, (dpi, page, got.shape, ref.shape)
        s = structural_similarity(gaussian(got, 2), gaussian(ref, 2), data_range=1.0)
        # The second and third text lines are 11 pt Courier: their right ends.
        ends = []
        for image in (got, ref):
            ink = image < 0.5
            lines = bands(ink)[1:3]
            ends.append([int(np.nonzero(ink[a:b].any(axis=0))[0].max()) for a, b in lines])
        print('dpi %d page %d: blurred SSIM %.4f, Courier line ends %s vs %s' % (dpi, page, s, ends[0], ends[1]))
        assert s >= 0.95, (dpi, page, s)
        for mine, theirs in zip(*ends):
            assert abs(mine - theirs) <= 0.015 * theirs, (dpi, page, mine, theirs)
PY
