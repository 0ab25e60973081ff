#!/bin/sh
# vkdoc renders the text fixture's pages at 96, 150 and 300 dpi like the
# pages PIL draws from the same model (blurred SSIM, each run's ink box and
# colour), and converts the stream to a PDF that holds every page.
# Skips (77) when vkdoc was not built in this tree.
vkdoc="$1"; python="$2"; scripts="$3"
[ -x "$vkdoc" ] || exit 77
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
"$python" "$scripts/make_afp_text_fixtures.py" "$dir" || exit 1
[ -f "$dir/text_boxes.txt" ] || exit 77
for page in 1 2 3 4; do
  for dpi in 96 150 300; do
    "$vkdoc" render "$dir/text_pages.afp" --page $page --dpi $dpi -o "$dir/r_${page}_$dpi.png" || exit 1
  done
done
"$python" "$scripts/afp_text_compare.py" "$dir" "$dir/r_%(page)d_%(dpi)d.png" || exit 1
"$vkdoc" convert "$dir/text_pages.afp" --dpi 96 -o "$dir/out.pdf" || exit 1
pages=$(pdfinfo "$dir/out.pdf" | awk '/^Pages:/ {print $2}')
[ "$pages" = 4 ] || { echo "the PDF holds $pages pages"; exit 1; }
# Each PDF page is the page vkdoc renders.
pdftoppm -r 96 -png "$dir/out.pdf" "$dir/pdf" || exit 1
"$python" - "$dir" <<'PY' || exit 1
import glob, sys
import numpy as np
from skimage.io import imread
d = sys.argv[1]
for page in range(1, 5):
    got = imread(sorted(glob.glob(d + '/pdf-*%d.png' % page))[0])[..., :3].astype(int)
    want = imread('%s/r_%d_96.png' % (d, page))[..., :3].astype(int)
    assert got.shape == want.shape, (page, got.shape, want.shape)
    diff = np.abs(got - want).mean()
    assert diff < 2, (page, diff)
print('the PDF holds the four rendered pages')
PY
