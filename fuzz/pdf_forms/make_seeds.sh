#!/usr/bin/env bash
# Remakes the seeds from the form fixtures, with truncated copies.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/../../scripts/fixtures/make_pdfforms_fixtures.py" "$work"
rm -f "$here"/seeds/*
for f in widgets names info annots picture-masked; do
  cp "$work/$f.pdf" "$here/seeds/$f.pdf"
done
for f in widgets names; do
  size=$(stat -c %s "$work/$f.pdf")
  head -c $((size / 2)) "$work/$f.pdf" > "$here/seeds/$f-truncated.pdf"
done
exit 0
