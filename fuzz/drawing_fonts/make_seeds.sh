#!/usr/bin/env bash
# Builds the seed fonts: small subsets of installed free fonts (fontTools),
# one cut short and one with its table directory scrambled.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3
[ -x "$py" ] || py=python3
out="$here/seeds"
mkdir -p "$out"
"$py" -m fontTools.subset /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf --text="AWig g" \
  --output-file="$out/dejavu_subset.ttf"
"$py" -m fontTools.subset /usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf --text="ABC xyz" \
  --output-file="$out/liberation_subset.ttf"
head -c 600 "$out/dejavu_subset.ttf" > "$out/dejavu_truncated.ttf"
"$py" - "$out/liberation_subset.ttf" "$out/liberation_scrambled.ttf" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
# Point every table's length past the end of the file.
count = int.from_bytes(data[4:6], 'big')
for i in range(count):
    off = 12 + 16 * i + 12
    data[off:off + 4] = (0x7fffffff - i).to_bytes(4, 'big')
open(sys.argv[2], 'wb').write(data)
PY
