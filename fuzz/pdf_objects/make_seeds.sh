#!/usr/bin/env bash
# Remakes the seeds from the inventory fixtures, with truncated copies.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/../../scripts/fixtures/make_pdfobj_fixtures.py" "$work"
rm -f "$here"/seeds/*
for f in images nav lo_links mixed scan_ocr formloop jskidsloop bigsize hugeimage shared_image leadspace sec_rc4_40_print \
         sec_aes_256_some; do
  cp "$work/$f.pdf" "$here/seeds/$f.pdf"
done
for f in images nav mixed; do
  size=$(stat -c %s "$work/$f.pdf")
  head -c $((size / 2)) "$work/$f.pdf" > "$here/seeds/$f-truncated.pdf"
done
exit 0
