#!/usr/bin/env bash
# Remakes the seeds: DA strings (one hostile with 10^5 numbers), field
# dictionaries with comb MaxLen edge values and long values, and
# appearance streams to splice.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 - "$here/seeds" <<'PY'
import os, sys
out = sys.argv[1]
def put(name, road, body):
    open(os.path.join(out, name), "wb").write(bytes([road]) + body)
put("da_plain.bin", 0, b"/Helv 9.7 Tf 0 g")
put("da_cmyk_before.bin", 0, b"0 0 0 1 k /Cour,Bold 12 Tf")
put("da_colour_only.bin", 0, b"1 0 0 rg")
put("da_many_numbers.bin", 0, b"/F " + b"7 " * 100000 + b"Tf")
put("da_junk.bin", 0, b"]>>}(unterminated /F 3 Tf")
field = b"<< /DA (/Helv 0 Tf 0 0 1 rg) /Ff 16777216 /MaxLen %d /Rect [0 0 %d %d] /MK << /BC [0] >> /BS << /S /B >> >>"
for n in (5, 0, -1, 2147483647):
    put("field_comb_%d.bin" % (n if n >= 0 else 999), 1, field % (n, 100, 20) + b"\0ABCDEFGH\xc3\xa9")
put("field_zero_rect.bin", 1, field % (4, 0, 0) + b"\0AB")
put("field_long_value.bin", 1, field % (2147483647, 200, 20) + b"\0" + b"x" * 100000)
put("field_utf16.bin", 1, field % (3, 60, 20) + b"\0\xfe\xff\x00A\x4e\x2d")
put("field_no_da.bin", 1, b"<< /Ff 4096 /Parent << /Parent << >> >> >>\0text")
put("splice_marked.bin", 2, b"0 g 0 0 5 5 re f /Tx BMC q BT (old) Tj ET Q EMC 1 w")
put("splice_unmarked.bin", 2, b"q [1 2] 0 d <414243> Tj Q")
put("splice_inline.bin", 2, b"q BI /W 1 /H 1 ID \x01\xff EI Q /Tx BMC EMC")
PY
