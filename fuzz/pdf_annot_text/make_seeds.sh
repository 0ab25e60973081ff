#!/usr/bin/env bash
# Writes the seeds: one annotation dictionary of each kind, and hostile ones
# (a dictionary that refers to itself, long DA and DS strings, odd QuadPoints).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rm -f "$here"/seeds/*
n=0
while IFS= read -r line; do
  n=$((n + 1))
  printf '%s' "$line" > "$here/seeds/annot$(printf %02d $n).txt"
done <<'SEEDS'
<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /C [1 1 0] /Name /Comment /Contents (note) >>
<< /Type /Annot /Subtype /FreeText /Rect [10 10 200 60] /Contents (Free words) /DA (/Helv 12 Tf 0 0 1 rg) /DS (font: bold 12pt 'Times') /RC (<body><p>rich</p></body>) >>
<< /Type /Annot /Subtype /Line /Rect [0 0 200 100] /L [10 10 190 90] /C [1 0 0] /LE [/OpenArrow /ClosedArrow] /BS << /W 2 /S /D /D [3 2] >> >>
<< /Type /Annot /Subtype /Square /Rect [10 10 110 60] /C [0 0 1] /IC [1 1 0] /BE << /S /C /I 2 >> /RD [2 2 2 2] >>
<< /Type /Annot /Subtype /Circle /Rect [10 10 110 60] /C [0 1 0] >>
<< /Type /Annot /Subtype /Polygon /Rect [0 0 100 100] /Vertices [10 10 90 10 50 90] /C [0 0 0] /BE << /S /C /I 1 >> >>
<< /Type /Annot /Subtype /PolyLine /Rect [0 0 100 100] /Vertices [10 10 90 10 50 90] /C [0 0 0] /LE [/Circle /Square] >>
<< /Type /Annot /Subtype /Ink /Rect [0 0 100 100] /InkList [[10 10 50 90 90 10] [1 2]] /C [1 0 1] /IT /InkHighlight >>
<< /Type /Annot /Subtype /Highlight /Rect [10 10 110 30] /QuadPoints [10 30 110 30 10 10 110 10] /C [1 1 0] >>
<< /Type /Annot /Subtype /Squiggly /Rect [10 10 110 30] /QuadPoints [10 30 110 30 10] >>
<< /Type /Annot /Subtype /Stamp /Rect [10 10 160 60] /Name /SBFinal >>
<< /Type /Annot /Subtype /Stamp /Rect [10 10 160 60] /Name /OurPicture /Contents (with a picture) /Rotate 30 >>
<< /Type /Annot /Subtype /Square /Rect [0 0 1 1] /Self << /Inner [1 2 3] >> /IRT 1 0 R >>
<< /Type /Annot /Subtype /FreeText /Rect [0 0 100 100] /DA (q q q 1 0 0 rg Q Q Tf Tf rg g k) /DS (font: font: color: #) >>
SEEDS
