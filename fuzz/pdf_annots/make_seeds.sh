#!/usr/bin/env bash
# Remakes the seeds from the annotation fixtures (python3-fitz and the
# hand-written hostile file) and truncations of one of them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/../../PDF/PdfPSEngine/tests/make_annot_fixtures.py" "$work"
rm -f "$here"/seeds/*
cp "$work/annots.pdf" "$work/hostile-small.pdf" "$here/seeds/"
size=$(stat -c %s "$work/annots.pdf")
for cut in 3 5 7; do
  head -c $((size * cut / 10)) "$work/annots.pdf" > "$here/seeds/annots-cut$cut.pdf"
done
