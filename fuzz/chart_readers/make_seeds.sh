#!/usr/bin/env bash
# Refreshes the seeds from chart parts that LibreOffice and openpyxl write
# and the DOCX export of flat ODT charts
# (FileFormats/Dox/Common/Shared/chart/tests/make_chart_parts.py).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/../../FileFormats/Dox/Common/Shared/chart/tests/make_chart_parts.py" "$work"
for tool in libreoffice openpyxl; do
  for n in 1 4 7 8 9 10 11 12 13 14 15; do
    cp "$work/parts/${tool}_chart$n.xml" "$here/seeds/${tool}_chart$n.xml"
  done
done
for n in 1 5 7 9 10 11 12 13 14 15; do
  cp "$work/parts/lodocx_chart$n.xml" "$here/seeds/lodocx_chart$n.xml"
done
