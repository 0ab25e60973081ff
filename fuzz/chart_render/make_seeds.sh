#!/usr/bin/env bash
# Refreshes the fixture seeds: the chart parts LibreOffice and openpyxl write
# (FileFormats/Dox/Common/Shared/chart/tests/make_chart_parts.py) and those
# of the drawing comparison (make_chart_docx.py). The hostile_*.xml seeds are
# written by hand and kept.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chart=$here/../../FileFormats/Dox/Common/Shared/chart/tests
/usr/bin/python3 "$chart/make_chart_parts.py" "$work"
for tool in libreoffice openpyxl; do
  for n in 1 4 7 8 9 10 11 12 13 14 15; do
    cp "$work/parts/${tool}_chart$n.xml" "$here/seeds/${tool}_chart$n.xml"
  done
done
if [ -f "$chart/make_chart_docx.py" ]; then
  mkdir -p "$work/docx"
  /usr/bin/python3 "$chart/make_chart_docx.py" "$work/docx"
  for part in "$work"/docx/*.xml; do
    cp "$part" "$here/seeds/draw_$(basename "$part")"
  done
fi
# Charts with data labels: LibreOffice's pies, and our pies, bars and lines, one with a manual plot layout (make_docx_chart_label_fixtures.py).
mkdir -p "$work/pies"
/usr/bin/python3 "$here/../../scripts/fixtures/make_docx_chart_label_fixtures.py" "$work/pies"
for n in lo_pie8 lo_pie_value pie_labels col_labels bar_labels line_labels col_inner; do
  unzip -p "$work/pies/$n.docx" word/charts/chart1.xml > "$here/seeds/labels_$n.xml"
done
