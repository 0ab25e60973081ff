#!/usr/bin/env bash
# Remakes the seeds: the render fuzzer's small seeds and the SVG fixtures
# (hand-written decoration and link pages, the LibreOffice document), with a
# truncated copy of the document.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/../../PDF/PdfPSEngine/tests/make_svg_fixtures.py" "$work"
rm -f "$here"/seeds/*
for f in drawn_lines links deep_clips writer; do cp "$work/$f.pdf" "$here/seeds/svg-$f.pdf"; done
head -c 9000 "$work/writer.pdf" > "$here/seeds/svg-writer-truncated.pdf"
for f in "$here"/../pdf_render/seeds/*.pdf; do
  [ "$(stat -c %s "$f")" -le 40000 ] && cp "$f" "$here/seeds/render-$(basename "$f")"
done
exit 0
