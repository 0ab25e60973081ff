#!/usr/bin/env bash
# Remakes the seeds: one annotation dictionary per file, covering each
# dispatched type, clouds, endings, dashes and the hostile cases (10^5
# vertices, BE intensities -1 and 10^6, odd QuadPoints, 10^4 strokes, 300 Squiggly quads
# each 10^5 times longer than high).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 - "$here/seeds" <<'PY'
import os, sys
out = sys.argv[1]
def put(name, body):
    open(os.path.join(out, name + ".txt"), "w").write(body)
put("line_endings", "<< /Type /Annot /Subtype /Line /Rect [0 0 1 1] /C [0 0 0] /IC [1 0 0] /L [10 10 200 150] /LE [/ClosedArrow /Circle] /BS << /W 2 /S /D /D [4 2] >> >>")
put("line_six", "<< /Subtype /Line /L [1 2 3 4 5 6] >>")
put("polygon_cloud", "<< /Subtype /Polygon /C [1 0 0] /IC [0 0 1] /CA 0.5 /BE << /S /C /I 2 >> /Vertices [20 20 20 80 120 80 120 20] >>")
put("polygon_bad_intensity", "<< /Subtype /Polygon /C [1 0 0] /BE << /S /C /I -1 >> /Vertices [20 20 20 80 120 80] >>")
put("polygon_huge_intensity", "<< /Subtype /Polygon /C [1 0 0] /BE << /S /C /I 1000000 >> /Vertices [20 20 20 80 120 80] >>")
put("polygon_many", "<< /Subtype /Polygon /C [0 0 1] /BE << /S /C /I 1 >> /Vertices [" + " ".join(str((i * 37) % 997) for i in range(20000)) + "] >>")
put("polyline", "<< /Subtype /PolyLine /C [0 1 0] /LE [/Butt /Slash] /Vertices [10 10 50 90 90 10] >>")
put("square_cloud", "<< /Subtype /Square /Rect [10 10 110 60] /C [0 0 0] /IC [1 1 0] /RD [5 5 5 5] /BE << /S /C /I 1 >> >>")
put("circle_cloud", "<< /Subtype /Circle /Rect [10 10 110 60] /C [0 0 0] /BE << /S /C /I 2 >> >>")
put("circle_negative", "<< /Subtype /Circle /Rect [10 10 110 60] /C [0 0 0] /BE << /S /C /I -1 >> >>")
put("highlight", "<< /Subtype /Highlight /C [0 1 0] /QuadPoints [0 20 100 20 0 0 100 0 0 60 100 60 0 50 100 50] >>")
put("underline_order", "<< /Subtype /Underline /QuadPoints [10 30 10 20 110 30 110 20] >>")
put("strikeout_odd", "<< /Subtype /StrikeOut /QuadPoints [10 30 10 20 110 30 110] >>")
put("ink", "<< /Subtype /Ink /C [0 0 1] /BS << /W 3 >> /InkList [[10 10 20 30 30 10 40 30 50 10 60 30 70 5] [5 5]] >>")
put("ink_many", "<< /Subtype /Ink /InkList [" + " ".join("[%d %d]" % (i % 300, i // 300) for i in range(10000)) + "] >>")
put("text_note", "<< /Subtype /Text /Rect [10 10 20 20] /Name /Comment /Open true >>")
put("widget_text", "<< /Subtype /Widget /FT /Tx /Rect [10 10 110 30] /V (a < b & R&D) /DA (/Helv 0 Tf 0 g) >>")
put("stamp_builtin", "<< /Subtype /Stamp /Rect [20 20 220 80] /Name /NotApproved /CA 0.7 >>")
put("stamp_check", "<< /Subtype /Stamp /Rect [20 20 80 80] /Name /Accepted >>")
put("stamp_custom_rotated", "<< /Subtype /Stamp /Rect [0 0 80 50] /Rotate 30 /C [0 0 1] /BS << /W 0.4 >> /Contents (a < b & R&D) /VVertTextAlign 4 >>")
put("stamp_long_name", "<< /Subtype /Stamp /Rect [0 0 80 50] /Name /SB" + "x" * 10000 + " >>")
put("freetext_plain", "<< /Subtype /FreeText /Rect [10 10 210 60] /Contents (a < b & R&D) /DA (/Helv 11.7 Tf 0 0 1 rg) /Q 1 /BS << /W 2 >> >>")
put("freetext_callout", "<< /Subtype /FreeText /Rect [100 100 200 150] /Contents (Hi) /IT /FreeTextCallout /CL [20 20 60 60 100 120] /LE /OpenArrow /BE << /S /C /I 1 >> /Rotate 30 >>")
put("freetext_rc", "<< /Subtype /FreeText /Rect [10 10 210 60] /RC (<body><p>rich <span style=\\\"font-weight:bold\\\">text</span></p></body>) >>")
put("freetext_rc_deep", "<< /Subtype /FreeText /Rect [10 10 210 60] /RC (" + "<span>" * 10000 + "x" + "</span>" * 10000 + ") >>")
put("squiggly", "<< /Subtype /Squiggly /QuadPoints [0 20 100 20 0 0 100 0] >>")
put("squiggly_many_long", "<< /Subtype /Squiggly /QuadPoints [" + "0 1 100000 1 0 0 100000 0 " * 300 + "] >>")
PY
