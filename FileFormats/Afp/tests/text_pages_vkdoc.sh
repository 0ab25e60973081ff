#!/bin/sh
# vkdoc renders the text fixture's pages at 96, 150 and 300 dpi like the
# pages PIL draws from the same model (blurred SSIM, each run's ink box and
# colour), and converts the stream to a PDF that holds every page. The
# pages whose text comes from an included segment or overlay (5, 6) are
# read back by vkdoc's OCR against the model's words.
# Skips (77) when vkdoc was not built in this tree.
vkdoc="$1"; python="$2"; scripts="$3"
[ -x "$vkdoc" ] || exit 77
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
"$python" "$scripts/make_afp_text_fixtures.py" "$dir" || exit 1
[ -f "$dir/text_boxes.txt" ] || exit 77
for page in 1 2 3 4 5 6; do
  for dpi in 96 150 300; do
    "$vkdoc" render "$dir/text_pages.afp" --page $page --dpi $dpi -o "$dir/r_${page}_$dpi.png" || exit 1
  done
done
"$python" "$scripts/afp_text_compare.py" "$dir" "$dir/r_%(page)d_%(dpi)d.png" || exit 1
"$vkdoc" convert "$dir/text_pages.afp" --dpi 96 -o "$dir/out.pdf" || exit 1
pages=$(pdfinfo "$dir/out.pdf" | awk '/^Pages:/ {print $2}')
[ "$pages" = 6 ] || { echo "the PDF holds $pages pages"; exit 1; }
# Each PDF page is the page vkdoc renders.
pdftoppm -r 96 -png "$dir/out.pdf" "$dir/pdf" || exit 1
"$python" - "$dir" <<'PY' || exit 1
import glob, sys
import numpy as np
from skimage.io import imread
d = sys.argv[1]
for page in range(1, 7):
    got = imread(sorted(glob.glob(d + '/pdf-*%d.png' % page))[0])[..., :3].astype(int)
    want = imread('%s/r_%d_96.png' % (d, page))[..., :3].astype(int)
    assert got.shape == want.shape, (page, got.shape, want.shape)
    diff = np.abs(got - want).mean()
    assert diff < 2, (page, diff)
print('the PDF holds the six rendered pages')
PY
for page in 5 6; do
  "$vkdoc" ocr "$dir/r_${page}_300.png" -o "$dir/ocr_$page.txt" || exit 1
done
# Each run has a word recognised, and each page's words an F1 of 0.7 or
# more (the recogniser misreads some of the monospaced line: "MaB", "01").
"$python" - "$dir" <<'PY' || exit 1
import collections, sys
d = sys.argv[1]
runs = collections.defaultdict(list)
for line in open(d + '/text_runs.txt'):
    w = line.split()
    runs[int(w[0])].append(bytes.fromhex(w[9]).decode('utf-8').lower().split())
for page in (5, 6):
    got = collections.Counter(open('%s/ocr_%d.txt' % (d, page), encoding='utf-8').read().lower().split())
    want = collections.Counter(word for run in runs[page] for word in run)
    for run in runs[page]:
        assert any(got[word] for word in run), (page, run, dict(got))
    found = sum((got & want).values())
    f1 = 2 * found / (sum(got.values()) + sum(want.values()))
    print('page %d: %d of %d words, F1 %.3f' % (page, found, sum(want.values()), f1))
    assert f1 >= 0.7, (page, f1)
PY
